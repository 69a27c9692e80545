#pragma once

#include <QImage>

namespace Kiravo {

struct QuickPicture {
  /// Upright, and without colour management.
  QImage picture;
  QSize fullSize;
};

/// Something to look at while the engine opens the file: at most `bounds` pixels, and at full size if it is smaller.
/// The picture is null for a file that Qt cannot read.
QuickPicture DecodeScaledPicture(const QString& path, QSizeF bounds);

}  // namespace Kiravo
