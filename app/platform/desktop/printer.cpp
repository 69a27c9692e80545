#include "platform/desktop/printer.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/desktop/modal_dialog.h"

namespace Kiravo {
namespace {

class DesktopPrinter : public Printer {
 public:
  Task<PrintOutcome> Print(QImage picture, QString jobTitle) override {
    if (picture.isNull()) co_return PrintOutcome::kFailed;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobTitle);
    printer.setPageOrientation(picture.width() > picture.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    const bool accepted = co_await RunModalDialog(dialog);
    if (!accepted) co_return PrintOutcome::kCancelled;

    const auto paint = [&] { return PaintPage(printer, picture); };
    const bool painted = co_await RunInBackground(paint);
    co_return painted ? PrintOutcome::kSubmitted : PrintOutcome::kFailed;
  }
};

}  // namespace

std::unique_ptr<Printer> Printer::CreateDefault() { return std::make_unique<DesktopPrinter>(); }

bool Printer::PaintPage(QPagedPaintDevice& page, const QImage& picture) {
  QPainter painter;
  if (!painter.begin(&page)) return false;
  QRect target({}, picture.size().scaled(painter.viewport().size(), Qt::KeepAspectRatio));
  target.moveCenter(painter.viewport().center());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture);
  return painter.end();
}

}  // namespace Kiravo
