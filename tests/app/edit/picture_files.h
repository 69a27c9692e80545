#pragma once

#include <QByteArray>
#include <QImage>

namespace test {

/// The picture as it is, with an EXIF block that gives it this orientation, 1 to 8.
QByteArray JpegWithOrientation(const QImage& picture, int orientation);
QByteArray Tiff(const QImage& picture);
/// A linear raw file from a camera whose colours are those of sRGB, its pixels as they are or, marked with another
/// TIFF compression, as though coded so.
QByteArray Dng(const QImage& picture, int compression = 1);

}  // namespace test
