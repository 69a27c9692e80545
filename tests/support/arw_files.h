#pragma once

// Sony raw files for tests, written by encoders of our own.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/nef_files.h"

namespace test {

/// The identity knees: the decoder doubles every 11-bit value.
inline constexpr std::array<uint16_t, 8> kSonyFlatCurve = {16383, 16383, 16383, 16383, 0, 0, 0, 0};

/// Block-compressed rows of whole 32-byte groups. The samples are taken through the inverse of `curve`, and each
/// block keeps the steps of its spread that fit in seven bits; `fDecoded` is what a decoder makes of the bytes.
CodedMosaic EncodeSonyCompressed(const Mosaic& mosaic, const std::array<uint16_t, 8>& curve);

/// Column-coded data, exactly, with `leading` zero differences before the first column and four bytes of padding.
Bytes EncodeSonyColumns(const Mosaic& mosaic, uint32_t leading);

/// Two 12-bit samples in three bytes, low bits first.
Bytes EncodeSonyPacked12(const Mosaic& mosaic);

struct ArwOptions {
  std::string fModel = "ILCE-7S";
  uint32_t fRawFileType = 2;
  std::array<uint16_t, 8> fCurve = kSonyFlatCurve;
  std::array<uint16_t, 4> fBlacks = {512, 512, 512, 512};
  std::array<int32_t, 4> fWhiteBalance = {2400, 1024, 1024, 1800};  ///< Red, green, green, blue.
  bool fGreenFirstBalance = false;         ///< Written as the older bodies do: green, red, blue, green, in tag 0x7303.
  std::array<uint16_t, 4> fSensorCrop{};   ///< Left, top, right and bottom; the whole raw area when all are 0.
  std::array<uint32_t, 4> fDefaultCrop{};  ///< Left, top, width and height in the raw directory; none when all are 0.
  uint32_t fPixelWidth = 0;                ///< Of the EXIF; the crop's when 0.
  uint32_t fPixelHeight = 0;
  uint32_t fISO = 200;
  uint32_t fKey = 0x12345678;  ///< Of the enciphered directory.
  uint8_t fFormat = 3;         ///< The first byte of the file-format word.
  uint16_t fModelId = 0;       ///< The maker note's model id, 0xB001; none when 0.
  bool fWithoutData = false;   ///< For tests of the description alone: the strip is empty.
  /// Where above the mosaic's height, the picture's: the mosaic's rows repeat down to it, coded once. Only the codings
  /// whose rows each stand alone can repeat them: the 16-bit words, the packed and the compressed rows.
  uint32_t fRepeatToHeight = 0;
  bool fBigEndianData = false;  ///< Sixteen-bit words as the earliest models store them.
  uint32_t fSamplesPerPixel = 1;
  bool fKneesOnly = false;  ///< Leaves out the curve's second tag, as most cameras do.
  /// Further signed entries of the enciphered directory, such as the lens samples.
  std::vector<std::pair<uint32_t, std::vector<double>>> fPrivateEntries;
};

struct ArwFile {
  Bytes fBytes;
  Mosaic fSamples;  ///< What a decoder makes of the raw data, before any levels.
};

/// The private directory for a place whose offset is `offset`, followed by the enciphered directory that it names,
/// which holds the blacks, the white balance, the sensor crop (left, top, right, bottom) and the further entries. The
/// key is four bytes of no type, as the cameras write it.
Bytes EncodeSonyPrivate(uint32_t offset, const ArwOptions& options, const std::array<uint16_t, 4>& crop);

/// An ARW as the cameras write it: a preview directory first with the raw one under it, the maker note in the EXIF,
/// and the private directory naming an enciphered one that holds the levels, the white balance and the crop.
ArwFile MakeARW(const Mosaic& mosaic, const ArwOptions& options);

/// The raw data of the DSC-F828 and DSC-V3: big-endian words, enciphered with `key`.
Bytes EncipherSonyWords(const Mosaic& mosaic, uint32_t key);

/// The DSLR-A100's ARW 1.0: Minolta's blocks in the private data, and the column-coded data after them.
Bytes MakeARW1(const Mosaic& mosaic, std::array<uint16_t, 4> whiteBalance);

}  // namespace test
