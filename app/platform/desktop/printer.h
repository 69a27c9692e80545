#pragma once

#include <QImage>
#include <QString>

#include <memory>

#include "platform/async.h"

class QPagedPaintDevice;

namespace Kiravo {

enum class PrintOutcome { kSubmitted, kCancelled, kFailed };

class Printer {
 public:
  static std::unique_ptr<Printer> CreateDefault();
  virtual ~Printer() = default;

  /// Lets the user choose a printer, or a PDF file, and prints the picture on one page.
  virtual Task<PrintOutcome> Print(QImage picture, QString jobTitle) = 0;

 protected:
  /// Draws the picture as large as fits, in the middle of the page.
  static bool PaintPage(QPagedPaintDevice& page, const QImage& picture);
};

}  // namespace Kiravo
