#pragma once

#include <QImage>
#include <QString>

#include <memory>

#include "platform/async.h"

class QPagedPaintDevice;

namespace Kiravo {

enum class PrintOutcome { kSubmitted, kCancelled, kFailed };

/// Where a picture goes on a page, in ninety-sixths of an inch.
struct PrintPageLayout {
  /// Of the two margins that the printer needs on each axis, the wider is kept on both sides.
  PrintPageLayout(QSizeF pageSize, QRectF imageableArea);

  /// In the middle of the page: a pixel to the unit if that fits, else as large as fits.
  QRectF PlacePicture(QSizeF pixels) const;

  QSizeF PageSize;
  QSizeF PrintableSize;
};

/// A PDF file in the documents folder, else in the home folder, named for the picture, that is not there yet: a print
/// never replaces an earlier one unasked.
QString SuggestedPrintFile(const QString& pictureName);

class Printer {
 public:
  static std::unique_ptr<Printer> CreateDefault();
  virtual ~Printer() = default;

  virtual bool IsSupported() const { return true; }

  /// Lets the user choose a printer, or a PDF file, and prints the picture on one page. Where the desktop has no
  /// printer but a PDF file, the file offered is `fileName`.
  virtual Task<PrintOutcome> Print(QImage picture, QString jobTitle, QString fileName) = 0;

 protected:
  static bool PaintPage(QPagedPaintDevice& page, const QImage& picture);
};

}  // namespace Kiravo
