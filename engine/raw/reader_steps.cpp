/*
 * Turns packed 12-bit samples into 16-bit images, and fills in negatives and directories for
 * readers that share such work. Two layouts are described by a Packing, from which the size
 * functions and Unpack take the same row arithmetic, so the bytes a caller is told to supply and
 * the bytes that are read agree. The third layout ignores row ends and runs through a bit reader
 * instead. Each unpacker checks the length of its input before it writes a sample.
 */
#include "raw/reader_steps.h"

#include <algorithm>
#include <span>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/core/scalar.h"
#include "foundation/core/tile_iterator.h"
#include "foundation/host/host.h"
#include "foundation/streams/bit_reader.h"
#include "negative/engine_negative.h"
#include "negative/sensor/linearization_info.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/engine_shared.h"
#include "raw/band_writer.h"
#include "raw/kit/bit_readers.h"

namespace {

constexpr uint32_t kBytesPerPair = 3;

// A row is a whole number of groups, each of some three-byte pairs and then fGroupSkip unused
// bytes; fRowSkip more bytes follow the row.
struct Packing {
  BitOrder fOrder;
  uint32_t fPairsPerGroup;
  uint32_t fGroupSkip;
  uint32_t fRowSkip;
};

uint32_t GroupBytes(const Packing& packing) { return packing.fPairsPerGroup * kBytesPerPair + packing.fGroupSkip; }

// Rounds up, since a row's last group is stored whole even when the picture uses part of it. With
// five pairs a group, 4001 samples take 401 groups, or 6416 bytes at 16 bytes each.
uint32_t GroupsPerRow(dng_point size, const Packing& packing) {
  return SafeCeilDivide(uint32_t(size.h), 2 * packing.fPairsPerGroup);
}

uint64_t RowStride(dng_point size, const Packing& packing) {
  return uint64_t{GroupsPerRow(size, packing)} * GroupBytes(packing) + packing.fRowSkip;
}

uint64_t PackedBytes(dng_point size, const Packing& packing) { return RowStride(size, packing) * uint32_t(size.v); }

/// The bytes up to the last sample: the skip after the last row is passed over, and need not be in the file.
uint64_t SampleBytes(dng_point size, const Packing& packing) {
  const uint64_t bytes = PackedBytes(size, packing);
  // Without rows there is no last skip to take off, and the unsigned subtraction would wrap.
  return bytes == 0 ? 0 : bytes - packing.fRowSkip;
}

// Writes two samples for each pair of every whole group, so `samples` must have room for the last
// group's unused ones too. The bytes 12 34 56 (hexadecimal) give 412 and 563 low bits first, and
// 123 and 456 high bits first: the middle byte lends four bits to each sample.
void UnpackGroups(std::span<const uint8_t> row, const Packing& packing, std::span<uint16_t> samples) {
  const bool lowFirst = packing.fOrder == BitOrder::kLowFirst;
  size_t next = 0;
  for (size_t at = 0; at + GroupBytes(packing) <= row.size(); at += GroupBytes(packing)) {
    for (uint32_t pair = 0; pair < packing.fPairsPerGroup; ++pair) {
      const auto bytes = row.subspan(at + size_t{pair} * kBytesPerPair, kBytesPerPair);
      const uint32_t shared = (bytes[1] & 0xF) << 8;
      samples[next++] = static_cast<uint16_t>(lowFirst ? shared | bytes[0] : bytes[0] << 4 | bytes[1] >> 4);
      samples[next++] = static_cast<uint16_t>(lowFirst ? bytes[2] << 4 | bytes[1] >> 4 : shared | bytes[2]);
    }
  }
}

void Unpack(dng_host& host, std::span<const uint8_t> bytes, dng_image& image, uint32_t plane, const Packing& packing) {
  const dng_point size = image.Size();
  // Compares with SampleBytes and not PackedBytes, because the rows below take only their groups
  // and never touch the skip after the last one.
  if (bytes.size() < SampleBytes(size, packing)) ThrowDngError(kErrorEndOfFile, "Packed samples end too soon");
  const uint32_t groups = GroupsPerRow(size, packing);
  const uint64_t stride = RowStride(size, packing);
  // Widened to whole groups, as UnpackGroups fills them, so the area may pass the image's right
  // edge.
  const dng_rect area = dng_rect::OfSize(size.v, groups * 2 * packing.fPairsPerGroup) + image.Bounds().TL();
  PutRows(host, image, {.fArea = area, .fPlane = plane}, [&](int32_t row, std::span<uint16_t> samples) {
    // Counted from the area's top, so that the first row reads from byte 0 wherever the image's
    // bounds begin.
    const auto first = size_t(stride * uint32_t(row - area.t));
    UnpackGroups(bytes.subspan(first, size_t{groups} * GroupBytes(packing)), packing, samples);
  });
}

constexpr Packing Pairs(uint32_t rowSkip) {
  return {.fOrder = BitOrder::kLowFirst, .fPairsPerGroup = 1, .fGroupSkip = 0, .fRowSkip = rowSkip};
}

// Five pairs make ten samples in 15 bytes, and the spare byte brings the group to 16.
constexpr Packing Blocks(BitOrder order) {
  return {.fOrder = order, .fPairsPerGroup = 5, .fGroupSkip = 1, .fRowSkip = 0};
}

constexpr uint32_t kSamplesPerWordGroup = 8;
constexpr uint32_t kBytesPerWordGroup = 3 * sizeof(uint32_t);
constexpr uint32_t kWordSampleBits = 12;

/// The samples one after another, a row running on into the next, highest bits first out of the words.
template <typename Bits>
void UnpackWords(dng_host& host, std::span<const uint8_t> bytes, dng_image& image) {
  // One reader serves all rows and carries its position from each to the next, so the result
  // depends on the rows being visited once each, from the top down.
  Bits bits(bytes);
  PutRows(host, image, {.fArea = image.Bounds()}, [&](int32_t, std::span<uint16_t> samples) {
    for (uint16_t& sample : samples) sample = static_cast<uint16_t>(bits.Get(kWordSampleBits));
  });
}

// The crop is rounded to whole pixels before the check, which also keeps the subtraction from
// going negative. An odd margin puts the smaller half first: 4000 in 4021 begins at 10.
uint32_t CenteredOrigin(dng_urational cropSize, int32_t fullSize) {
  const auto size = RoundTo<int32_t>(cropSize.As_real64());
  RequireFormat(size > 0 && size <= fullSize, "Crop outside the image");
  return static_cast<uint32_t>(fullSize - size) / 2;
}

}  // namespace

uint64_t Packed12Bytes(dng_point size, uint32_t rowSkip) { return PackedBytes(size, Pairs(rowSkip)); }

void UnpackPacked12(dng_host& host, std::span<const uint8_t> bytes, dng_image& image, uint32_t plane,
                    uint32_t rowSkip) {
  Unpack(host, bytes, image, plane, Pairs(rowSkip));
}

uint64_t Packed12BlocksBytes(dng_point size) { return PackedBytes(size, Blocks(BitOrder::kLowFirst)); }

void UnpackPacked12Blocks(dng_host& host, std::span<const uint8_t> bytes, dng_image& image, BitOrder order) {
  Unpack(host, bytes, image, 0, Blocks(order));
}

// Rounds up once for the whole picture and not for each row: 5 by 3 samples are 15, hence two
// groups and 24 bytes.
uint64_t Packed12WordsBytes(dng_point size) {
  const uint64_t samples = uint64_t(uint32_t(size.h)) * uint32_t(size.v);
  return (samples + kSamplesPerWordGroup - 1) / kSamplesPerWordGroup * kBytesPerWordGroup;
}

void UnpackPacked12Words(dng_host& host, std::span<const uint8_t> bytes, bool bigEndian, dng_image& image) {
  if (bytes.size() < Packed12WordsBytes(image.Size())) ThrowDngError(kErrorEndOfFile, "Packed samples end too soon");
  // Big-endian words read from their highest bit are simply the bytes in file order, so the plain
  // reader does; little-endian words need their four bytes reversed first.
  if (bigEndian) {
    UnpackWords<BitReader>(host, bytes, image);
  } else {
    UnpackWords<LittleWordBitReader<4>>(host, bytes, image);
  }
}

void CenterDefaultCrop(dng_negative& negative, dng_point size) {
  negative.SetDefaultCropOrigin(CenteredOrigin(negative.DefaultCropSizeH(), size.h),
                                CenteredOrigin(negative.DefaultCropSizeV(), size.v));
}

// The order matters: the original sizes and the aspect ratio are taken from the old crop and
// scale, which the later calls overwrite.
void DescribeReducedRaw(zv_negative& negative, dng_point size) {
  negative.SetDefaultOriginalSizes();
  // The picture keeps its shape, whatever that of the reduced pixels.
  const double pixelAspect = negative.DefaultCropAspectRatio() * size.v / size.h;
  // A crop ratio of 1.5 with 3000 by 1000 pixels gives a pixel aspect of 0.5 and so a vertical
  // scale of 2, which shows 3000 by 2000.
  negative.SetDefaultScale({1, 1}, dng_urational::FromReal64(1 / pixelAspect));
  negative.SetBestQualityScale({1, 1});
  negative.SetDefaultCropOrigin(0, 0);
  negative.SetDefaultCropSize(size.h, size.v);

  // What described the sensor's own samples, its mosaic, levels and digests, does not hold for the
  // reduced pixels.
  negative.ClearMosaicInfo();
  negative.NeedLinearizationInfo() = {};
  negative.ClearRawImageDigests();
  negative.SetIsPreview(true);
  negative.Facts().fReducedResolution = true;
}

// Sets only where the strip lies; size, depth and compression keep the directory's defaults. A
// count above 32 bits becomes the largest that fits instead of wrapping to a small one.
zv_ifd OneStrip(uint64_t offset, uint64_t count) {
  zv_ifd ifd;
  ifd.fTileOffsetsTag = ifd.fTileByteCountsTag = {.fType = kTypeLong, .fCount = 1};
  ifd.fTileOffset[0] = offset;
  ifd.fTileByteCount[0] = static_cast<uint32_t>(std::min<uint64_t>(count, UINT32_MAX));
  return ifd;
}

zv_ifd OneStrip(const zv_block& block) { return OneStrip(block.fOffset, block.fCount); }

zv_ifd OneStripFrame(dng_point size, uint32_t bits, uint64_t offset) {
  // Each row is rounded up to a byte by itself: 4001 samples of 12 bits take 6002 bytes.
  const uint64_t rowBytes = (uint64_t(uint32_t(size.h)) * bits + 7) / 8;
  zv_ifd ifd = OneStrip(offset, rowBytes * uint32_t(size.v));
  ifd.fPhotometricInterpretation = kPhotometricCFA;
  ifd.fSamplesPerPixel = 1;
  ifd.fBitsPerSample[0] = bits;
  ifd.fCompression = kCompressionNone;
  ifd.fImageWidth = uint32_t(size.h);
  ifd.fImageLength = uint32_t(size.v);
  // Comes after the width and length, which the single strip is to cover.
  ifd.SetSingleStrip();
  return ifd;
}
