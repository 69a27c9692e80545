/*
 * Prints a picture on one page, to a printer or a PDF file. Print prepares the printer, lets the
 * user adjust it in a dialog and then has PaintPage draw in the background. PaintPage takes the
 * picture's place from PrintPageLayout, in units of 1/96 inch, and scales the painter from those
 * units to the device's.
 */
#include "platform/desktop/printer.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

#include "platform/desktop/modal_dialog.h"
#include "platform/files.h"
#include "platform/package.h"

namespace Kiravo {
namespace {

constexpr int kUnitsPerInch = 96;

class DesktopPrinter : public Printer {
 public:
  Task<PrintOutcome> Print(QImage picture, QString jobTitle, QString fileName) override {
    if (picture.isNull()) co_return PrintOutcome::kFailed;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobTitle);
    // Without it the dialog would offer a file named for the job in the home folder, the same for every print. A
    // printer of the desktop is kept, since a file name of its own would make the print go to the file.
    if (printer.outputFormat() == QPrinter::PdfFormat) printer.setOutputFileName(fileName);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    const bool accepted = co_await RunModalDialog(dialog);
    if (!accepted) co_return PrintOutcome::kCancelled;

    // The captured references stay valid during the background work because the suspended
    // coroutine's frame holds the printer and the picture.
    const auto paint = [&] { return PaintPage(printer, picture); };
    const bool painted = co_await RunInBackground(paint);
    co_return painted ? PrintOutcome::kSubmitted : PrintOutcome::kFailed;
  }
};

}  // namespace

PrintPageLayout::PrintPageLayout(QSizeF pageSize, QRectF imageableArea) : PageSize(pageSize) {
  // On a page 816 wide that is printable from 24 to 780, the margins are 24 and 36. The wider is
  // kept twice, which leaves 816 - 72 = 744.
  const QSizeF margin(std::max(imageableArea.left(), pageSize.width() - imageableArea.right()),
                      std::max(imageableArea.top(), pageSize.height() - imageableArea.bottom()));
  PrintableSize = pageSize - 2 * margin;
}

QRectF PrintPageLayout::PlacePicture(QSizeF pixels) const {
  // With 744 by 984 printable, 1488 by 1000 pixels shrink to 744 by 500. A picture of 300 by 200
  // would grow to 744 by 496, but the bound brings it back to 300 by 200.
  QRectF place({}, pixels.scaled(PrintableSize, Qt::KeepAspectRatio).boundedTo(pixels));
  place.moveCenter(QRectF({}, PageSize).center());
  return place;
}

QString SuggestedPrintFile(const QString& pictureName) {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString folder = !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
  const QString name = QFileInfo(pictureName).completeBaseName();
  // "Beach.jpg" yields "Beach.pdf", or "Beach (2).pdf" if that exists.
  return QDir(folder).filePath(FreeFileName(folder, (name.isEmpty() ? Package::kDisplayName : name) + ".pdf"));
}

std::unique_ptr<Printer> Printer::CreateDefault() { return std::make_unique<DesktopPrinter>(); }

bool Printer::PaintPage(QPagedPaintDevice& page, const QImage& picture) {
  QPainter painter;
  if (!painter.begin(&page)) return false;
  const QRectF imageableArea = page.pageLayout().paintRectPixels(kUnitsPerInch);
  const PrintPageLayout layout(page.pageLayout().fullRectPixels(kUnitsPerInch).size(), imageableArea);
  painter.scale(double(page.logicalDpiX()) / kUnitsPerInch, double(page.logicalDpiY()) / kUnitsPerInch);
  // The painter starts at the corner of the printable area, while the layout measures from the
  // corner of the page. Shifting after the scaling lets the offset be given in layout units.
  painter.translate(-imageableArea.topLeft());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(layout.PlacePicture(picture.size()), picture);
  return painter.end();
}

}  // namespace Kiravo
