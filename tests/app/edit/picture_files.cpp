/*
 * Builds JPEG, TIFF and DNG pictures in memory, writing the TIFF structure by hand so that its
 * tags can be chosen freely. Tiff and Dng hand their pixels to PictureFile, which adds the tags
 * that plain RGB rows need and passes all to TiffFile. JpegWithOrientation calls TiffFile without
 * pixels and uses the result as its EXIF block. Encode turns the values of a field into big-endian
 * bytes, to match the "MM" header.
 */
#include "edit/picture_files.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDataStream>

#include <map>
#include <vector>

namespace test {
namespace {

enum Type : quint16 { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kSignedRational = 10 };

enum Tag : quint16 {
  kNewSubfileType = 254,
  kWidth = 256,
  kHeight = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kStripOffsets = 273,
  kOrientation = 274,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kDngVersion = 50706,
  kUniqueCameraModel = 50708,
  kColorMatrix = 50721,
  kAsShotNeutral = 50728,
};

struct Field {
  Type type;
  /// A rational takes two.
  std::vector<int> values;
};

using Directory = std::map<Tag, Field>;

constexpr int kHeaderSize = 8;

QByteArray Encode(const Field& field) {
  const int size = field.type == kShort ? 2 : field.type >= kLong ? 4 : 1;
  QByteArray bytes;
  for (const int value : field.values) {
    // The highest byte goes first: 258 as a short gives 1, then 2.
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) bytes += char(value >> shift);
  }
  return bytes;
}

/// Big-endian: the header, the pixels, the directory and its long values.
QByteArray TiffFile(const Directory& directory, const QByteArray& pixels = {}) {
  QByteArray file;
  QDataStream out(&file, QIODevice::WriteOnly);
  const auto write = [&out](const QByteArray& bytes) { out.writeRawData(bytes.data(), int(bytes.size())); };
  const qsizetype start = kHeaderSize + pixels.size();
  write("MM");
  out << quint16(42) << quint32(start);
  write(pixels);

  out << quint16(directory.size());
  QByteArray longValues;
  // The map iterates in rising tag order, which TIFF requires of a directory.
  for (const auto& [tag, field] : directory) {
    out << quint16(tag) << quint16(field.type)
        << quint32(field.values.size() / (field.type == kSignedRational ? 2 : 1));
    const QByteArray bytes = Encode(field);
    if (bytes.size() <= 4) {
      write(bytes.leftJustified(4, 0));
    } else {
      // Values over four bytes go behind the directory, which takes 2 bytes for its count, 12 for
      // each entry and 4 for the closing zero. With one entry and no pixels they would begin at 8
      // + 6 + 12 = 26.
      out << quint32(start + 6 + 12 * directory.size() + longValues.size());
      longValues += bytes;
    }
  }
  out << quint32(0);
  write(longValues);
  return file;
}

QByteArray PictureFile(const QImage& picture, int photometric, Directory directory = {}) {
  QByteArray pixels;
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  // QImage pads its rows to four bytes, so only the pixels are taken: a row 3 pixels wide gives 9
  // of its 12 bytes.
  for (int y = 0; y < rgb.height(); ++y) pixels.append(reinterpret_cast<const char*>(rgb.scanLine(y)), 3 * rgb.width());
  // merge keeps the entries that are already there, so the compression given by Dng wins over the
  // 1 below.
  directory.merge(Directory{{kWidth, {kLong, {rgb.width()}}},
                            {kHeight, {kLong, {rgb.height()}}},
                            {kBitsPerSample, {kShort, {8, 8, 8}}},
                            {kCompression, {kShort, {1}}},
                            {kPhotometric, {kShort, {photometric}}},
                            {kStripOffsets, {kLong, {kHeaderSize}}},
                            {kSamplesPerPixel, {kShort, {3}}},
                            {kRowsPerStrip, {kLong, {rgb.height()}}},
                            {kStripByteCounts, {kLong, {int(pixels.size())}}}});
  return TiffFile(directory, pixels);
}

}  // namespace

QByteArray JpegWithOrientation(const QImage& picture, int orientation) {
  QBuffer jpeg;
  picture.save(&jpeg, "jpeg", 95);
  const QByteArray exif = QByteArray("Exif\0\0", 6) + TiffFile({{kOrientation, {kShort, {orientation}}}});
  // The segment goes in right after the two-byte start marker. Its length counts its own two
  // bytes: 6 + 26 + 2 = 34.
  return jpeg.buffer().insert(2, Encode({kShort, {0xFFE1, int(exif.size()) + 2}}) + exif);
}

QByteArray Tiff(const QImage& picture) {
  constexpr int kRgb = 2;
  return PictureFile(picture, kRgb);
}

QByteArray Dng(const QImage& picture, int compression) {
  constexpr int kLinearRaw = 34892;
  Field xyzToSrgb{kSignedRational, {}};
  for (const int entry : {32406, -15372, -4986, -9689, 18758, 415, 557, -2040, 10570}) {
    xyzToSrgb.values.insert(xyzToSrgb.values.end(), {entry, 10000});
  }
  QImage linear = picture;
  // This only labels the pixels; the conversion below needs a source colour space to start from.
  linear.setColorSpace(QColorSpace::SRgb);
  linear.convertToColorSpace(QColorSpace::SRgbLinear);
  return PictureFile(linear, kLinearRaw,
                     {{kNewSubfileType, {kLong, {0}}},
                      {kDngVersion, {kByte, {1, 4, 0, 0}}},
                      {kUniqueCameraModel, {kAscii, {'C', 'a', 'm', 0}}},
                      {kColorMatrix, xyzToSrgb},
                      {kAsShotNeutral, {kShort, {1, 1, 1}}},
                      {kCompression, {kShort, {compression}}}});
}

}  // namespace test
