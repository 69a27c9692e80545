#pragma once

// The decoders of Sony's raw data. Each takes only the bytes of the raw data, from their first on, and fills plane 0
// of a 16-bit image whose bounds start at (0, 0), except the four-shot repacker, which folds four samples a pixel into
// three planes.

#include <array>
#include <cstdint>
#include <span>

#include "foundation/image/image.h"
#include "foundation/streams/bit_reader.h"

class dng_host;

/// The knees of the tone curve that the block-compressed data were coded through: four from each of the two tags.
using SonyToneCurve = std::array<uint16_t, 8>;

/// Block-compressed data: every row is whole groups of 32 bytes, each coding 32 pixels as two blocks of sixteen 11-bit
/// values (the largest and smallest whole, the others as 7-bit steps above the smallest), which the tone curve then
/// expands to 14 bits. Decoded in bands on the host's threads. Data shorter than the image's rows raise
/// kErrorEndOfFile.
void ReadSonyCompressed(dng_host& host, std::span<const uint8_t> data, dng_image& image, const SonyToneCurve& curve);
/// The bytes of the block-compressed rows of the image.
uint64_t SonyCompressedBytes(const dng_image& image);

/// One value of a block as the tone curve expands it.
uint32_t SonyCurveValue(uint32_t value, const SonyToneCurve& curve);

/// The sixteen values of one block of sixteen bytes.
std::array<uint16_t, 16> DecodeSonyBlock(std::span<const uint8_t, 16> block);

/// Column-coded data: Huffman-coded differences with one running sum, column by column from the right, the even rows
/// of each column before its odd ones. Each decoder has one size; an image of another raises kErrorBadFormat. The
/// first also drops the leading values that the DSLR-A100 writes. Data that end early, or hold a code of fifteen zeros,
/// raise kErrorEndOfFile.
void DecodeSonyColumnsA100(dng_host& host, std::span<const uint8_t> data, dng_image& image);
void DecodeSonyColumns3880(dng_host& host, std::span<const uint8_t> data, dng_image& image);
void DecodeSonyColumns4600(dng_host& host, std::span<const uint8_t> data, dng_image& image);
/// The most bytes that the column codes of the image can take.
uint64_t SonyColumnsMostBytes(const dng_image& image);

/// The codes of the column-coded data, most significant bit first, each needing 32 bits of data from its start.
class SonyColumnBitReader {
 public:
  explicit SonyColumnBitReader(std::span<const uint8_t> bytes) : fBits(bytes), fSize(bytes.size()) {}

  /// The next difference.
  int32_t DecodeDifference();

 private:
  BitReader fBits;
  size_t fSize;
};

/// Two 12-bit samples in three bytes, low bits first, rows without gaps; an odd row's last sample is dropped. Data
/// shorter than that raise kErrorEndOfFile.
void ReadSonyPacked12(dng_host& host, std::span<const uint8_t> data, dng_image& image);
uint64_t SonyPacked12Bytes(const dng_image& image);

/// A write-only image of four planes over a three-plane one: each pixel (s0, s1, s2, s3) of a four-shot composite is
/// stored as (s0, the mean of s1 and s2 rounded half up, s3). Reading from it raises kErrorProgram.
class SonyARQRepacker final : public dng_image {
 public:
  explicit SonyARQRepacker(dng_image& target);

  void AcquireTileBuffer(dng_tile_buffer& buffer, const dng_rect& area, bool dirty) const override;
  void ReleaseTileBuffer(dng_tile_buffer& buffer) const override;

 protected:
  void DoGet(dng_pixel_buffer& buffer) const override;
  void DoPut(const dng_pixel_buffer& buffer) override;

 private:
  dng_image& fTarget;
};
