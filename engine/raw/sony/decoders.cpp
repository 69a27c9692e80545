/*
 * Turns the coded raw data of Sony files into 16-bit samples and puts them into an image.
 * Compressed data have a fixed size per row, so bands of rows are decoded in parallel, each block
 * being unpacked and then passed through the tone curve. Column data are one long chain of
 * differences, so a single reader goes through them in order and strips are written as they are
 * finished. Packed 12-bit data go to a shared unpacker, and four-shot composites are folded from
 * four samples a pixel to three as they are written.
 */
#include "raw/sony/decoders.h"

#include <algorithm>
#include <bit>
#include <span>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/pixel_buffer.h"
#include "raw/band_writer.h"
#include "raw/kit/bit_readers.h"
#include "raw/kit/differences.h"
#include "raw/reader_steps.h"

namespace {

// Two 16-byte blocks make a group, so 32 is both its pixels and its bytes; the offsets below rely
// on that.
constexpr uint32_t kGroupPixels = 32;
constexpr uint32_t kBlockBytes = 16;
constexpr uint32_t kBlockValues = 16;
constexpr uint32_t kMaxBands = 32;
constexpr uint32_t kLargest11 = 2047;
constexpr uint32_t kLargest14 = 16383;

/// Decodes `rows` rows of a chunk from its bytes into `samples`, whose rows hold whole groups.
void DecodeChunk(std::span<const uint8_t> bytes, uint32_t groups, uint32_t rows, const SonyToneCurve& curve,
                 uint16_t* samples) {
  const uint32_t rowPixels = groups * kGroupPixels;
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t group = 0; group < groups; ++group) {
      // The first block of a group holds its even columns and the second its odd ones, so the two
      // are interleaved on output.
      const auto at = bytes.subspan((size_t{row} * groups + group) * kGroupPixels).first<2 * kBlockBytes>();
      const auto even = DecodeSonyBlock(at.first<kBlockBytes>());
      const auto odd = DecodeSonyBlock(at.last<kBlockBytes>());
      uint16_t* out = samples + size_t{row} * rowPixels + size_t{group} * kGroupPixels;
      for (uint32_t p = 0; p < kBlockValues; ++p) {
        out[2 * p] = static_cast<uint16_t>(SonyCurveValue(even[p], curve));
        out[2 * p + 1] = static_cast<uint16_t>(SonyCurveValue(odd[p], curve));
      }
    }
  }
}

}  // namespace

// Unpacks 16 values of 11 bits from 128 bits: two extremes of 11 bits, their two positions of 4,
// and fourteen 7-bit steps above the smallest. The steps are read in order of position, skipping
// the extremes, so the order of the reads matters.
std::array<uint16_t, 16> DecodeSonyBlock(std::span<const uint8_t, 16> block) {
  LowFirstByteBitReader fields(block);
  const uint32_t largest = fields.Get(11);
  const uint32_t smallest = fields.Get(11);
  const uint32_t largestAt = fields.Get(4);
  const uint32_t smallestAt = fields.Get(4);
  const int32_t spread = static_cast<int32_t>(largest) - static_cast<int32_t>(smallest);
  // The shift widens the 7-bit steps to span the block. With extremes 300 and 1000 the spread is
  // 700 and the shift 3, so a step of 50 gives 50 * 8 + 300 = 700. A negative spread takes shift
  // 0.
  const uint32_t shift = spread < 128 ? 0 : spread < 256 ? 1 : spread < 512 ? 2 : spread < 1024 ? 3 : 4;
  std::array<uint16_t, 16> values{};
  uint32_t delta = 0;
  for (uint32_t p = 0; p < kBlockValues; ++p) {
    if (p == smallestAt) {
      values[p] = static_cast<uint16_t>(smallest);
    } else if (p == largestAt) {
      values[p] = static_cast<uint16_t>(largest);
    } else if (delta < 14) {
      ++delta;
      const uint32_t step = fields.Get(7);
      values[p] = static_cast<uint16_t>(std::min((step << shift) + smallest, kLargest11));
    }
    // A block whose two positions coincide asks for a fifteenth step that it does not hold: that position is 0.
  }
  return values;
}

// Expands an 11-bit value to at most 14 bits along five straight pieces. The first four curve
// entries are the upper ends of the pieces, in units of eight times the value, and the last four
// are offsets. One step of the value adds 2, 4, 8, 16 or 32 from the first piece to the last. The
// arithmetic is signed, so a result below 0 is clamped instead of wrapping.
uint32_t SonyCurveValue(uint32_t value, const SonyToneCurve& curve) {
  const auto [a, b, c, d, e, f, g, h] = curve;
  const int64_t x = int64_t{value} * 8;
  int64_t result = 0;
  if (x <= a) {
    result = 2 * int64_t{value};
  } else if (x <= b) {
    result = (x - e) / 2;
  } else if (x <= c) {
    result = x - f;
  } else if (x <= d) {
    result = 2 * (x - g);
  } else {
    result = 4 * (x - h);
  }
  return static_cast<uint32_t>(std::clamp<int64_t>(result, 0, kLargest14));
}

// One byte for each pixel, with the width rounded up to whole groups: a row of 33 pixels takes 64
// bytes.
uint64_t SonyCompressedBytes(const dng_image& image) {
  return uint64_t{SafeCeilDivide(image.Width(), kGroupPixels)} * kGroupPixels * image.Height();
}

void ReadSonyCompressed(dng_host& host, std::span<const uint8_t> data, dng_image& image, const SonyToneCurve& curve) {
  // This check comes before any band starts, because the bands take their spans of the data
  // without checking again.
  if (data.size() < SonyCompressedBytes(image)) ThrowDngError(kErrorEndOfFile, "Sony raw data end too soon");
  const uint32_t width = image.Width();
  const uint32_t height = image.Height();
  const uint32_t groups = SafeCeilDivide(width, kGroupPixels);
  const uint64_t rowBytes = uint64_t{groups} * kGroupPixels;

  const uint32_t threads = std::max(1u, host.PerformAreaTaskThreads());
  const auto chunkRows = static_cast<uint32_t>(kBandRows);
  const uint32_t bands = std::min(threads, std::max(1u, std::min(kMaxBands, SafeCeilDivide(height, chunkRows))));
  const uint32_t bandRows = std::clamp(SafeCeilDivide(height, bands), std::min(chunkRows, height), height);
  // Each thread puts the bands of rows of its own.
  ParallelFor(host, bands, [&](uint32_t band, uint32_t) {
    // Rounding the band height up can leave the last bands without rows: 9 rows in 4 bands of 3
    // give the fourth top = bottom = 9, and it returns at once.
    const uint32_t top = std::min(height, band * bandRows);
    const uint32_t bottom = std::min(height, top + bandRows);
    if (top == bottom) return;
    // The area is as wide as the whole groups, not the image, since DecodeChunk writes 32 samples
    // for every group.
    const BandLayout layout{.fArea = dng_rect(int32_t(top), 0, int32_t(bottom), int32_t(rowBytes))};
    PutBands(host, image, layout, [&](const dng_rect& rows, dng_pixel_buffer& pixels) {
      DecodeChunk(data.subspan(size_t(rowBytes * uint32_t(rows.t))), groups, rows.H(), curve,
                  pixels.Pixel<uint16_t>(rows.t, 0));
    });
  });
}

// Reads one variable-length code and the extra bits that follow it. Only the codes for 0, 1 and -1
// carry no extra bits. The position moves once, at the end, by the code and its extra bits
// together.
int32_t SonyColumnBitReader::DecodeDifference() {
  // The camera's reader looks 32 bits ahead of every code, so data that end within them end too soon.
  if (fBits.BitPosition() + 32 > fSize * 8) ThrowDngError(kErrorEndOfFile, "Sony column data end too soon");
  fBits.Refill();
  const auto window = static_cast<uint32_t>(fBits.Peek() >> 32);
  const uint32_t top = window >> 29;
  uint32_t used = 0;
  uint32_t extra = 0;
  int32_t value = 0;
  if (top == 0b011 || top == 0b111 || top == 0b110) {
    used = 3;
    value = top == 0b011 ? 0 : top == 0b111 ? 1 : -1;
  } else if (top >> 1 == 0b10) {
    used = 2;
    extra = 2;
  } else if (top == 0b010) {
    used = 3;
    extra = 3;
  } else {
    // Some zeros and a one: two zeros take 4 bits, and each further zero one more.
    const auto zeros = static_cast<uint32_t>(std::countl_zero(window));
    // A window of all zeros counts 32 and is refused here too. The longest code let through has 14
    // zeros, so it takes 15 bits and 16 extra ones, 31 in all, which the 32-bit window holds.
    if (zeros >= 15) ThrowDngError(kErrorEndOfFile, "Bad code in Sony column data");
    used = zeros + 1;
    extra = zeros + 2;
  }
  // Without extra bits the right shift would be by 32, which is undefined. For a window starting
  // 0001, used is 4 and extra is 5, so the left shift drops the code and the right shift keeps the
  // next 5 bits.
  if (extra != 0) {
    value = CodedDifference((window << used) >> (32 - extra), extra);
    used += extra;
  }
  fBits.Skip(used);
  return value;
}

namespace {

constexpr uint32_t kStripColumns = 40;
constexpr uint32_t kRunTail = 4;
constexpr uint32_t kA100Leading = 2608;
/// The longest code, fifteen bits, and its sixteen extra bits fit in a word, and the last code is read a word ahead.
constexpr uint64_t kMostBytesPerValue = 4;

// Decodes strips of 40 columns from the right edge of the image to the left, and within each
// column the even rows before the odd ones. The width must be a multiple of 40 and the height
// even, as the callers' sizes are, or columns or a row would be left out.
void DecodeSonyColumns(dng_host& host, std::span<const uint8_t> data, dng_image& image, uint32_t width, uint32_t height,
                       uint32_t leading) {
  // The strips are placed by column and row counted from 0, so the image must start there as well
  // as have the right size.
  RequireFormat(image.Width() == width && image.Height() == height && image.Bounds().t == 0 && image.Bounds().l == 0,
                "The size of the raw data does not match its coding");
  SonyColumnBitReader reader(data);
  // The sum is never reset between runs, columns or strips, so every difference must be added,
  // including those whose sums are not stored. It is unsigned so that negative differences wrap in
  // a defined way.
  uint32_t sum = 0;
  for (uint32_t i = 0; i < leading; ++i) sum += static_cast<uint32_t>(reader.DecodeDifference());

  const uint32_t strips = width / kStripColumns;
  const uint32_t run = height / 2;
  std::vector<uint16_t> strip(size_t{kStripColumns} * height);
  for (uint32_t i = 0; i < strips; ++i) {
    host.SniffForAbort();
    for (uint32_t j = 0; j < kStripColumns; ++j) {
      // The strip's columns are stored left to right; the data give its rightmost first.
      const uint32_t column = kStripColumns - 1 - j;
      for (uint32_t parity = 0; parity < 2; ++parity) {
        for (uint32_t m = 0; m < run; ++m) {
          sum += static_cast<uint32_t>(reader.DecodeDifference());
          strip[size_t{2 * m + parity} * kStripColumns + column] = static_cast<uint16_t>(sum);
        }
        // Four unstored differences follow every run but the very last; asking for them there
        // could fail on data that end with the final sample.
        const bool last = i + 1 == strips && j + 1 == kStripColumns && parity == 1;
        if (last) continue;
        for (uint32_t t = 0; t < kRunTail; ++t) sum += static_cast<uint32_t>(reader.DecodeDifference());
      }
    }
    // A strip is whole only once its last column is decoded; then it goes into the image in bands of rows.
    const auto right = static_cast<int32_t>(width - kStripColumns * i);
    const BandLayout layout{
        .fArea = dng_rect(0, right - static_cast<int32_t>(kStripColumns), static_cast<int32_t>(height), right)};
    PutRows(host, image, layout, [&](int32_t row, std::span<uint16_t> samples) {
      std::ranges::copy(std::span(strip).subspan(static_cast<size_t>(row) * kStripColumns, kStripColumns),
                        samples.begin());
    });
  }
}

}  // namespace

void DecodeSonyColumnsA100(dng_host& host, std::span<const uint8_t> data, dng_image& image) {
  DecodeSonyColumns(host, data, image, 3880, 2600, kA100Leading);
}

void DecodeSonyColumns3880(dng_host& host, std::span<const uint8_t> data, dng_image& image) {
  DecodeSonyColumns(host, data, image, 3880, 2600, 0);
}

void DecodeSonyColumns4600(dng_host& host, std::span<const uint8_t> data, dng_image& image) {
  DecodeSonyColumns(host, data, image, 4600, 3064, 0);
}

// An upper bound for all three column layouts: each column has its rows and two tails of 4, the
// longer lead-in is counted for every model, and one more value covers the look-ahead. For 3880 by
// 2600 that is (3880 * 2608 + 2608 + 1) * 4 = 40486596 bytes.
uint64_t SonyColumnsMostBytes(const dng_image& image) {
  const uint64_t values = uint64_t{image.Width()} * (image.Height() + 2 * kRunTail) + kA100Leading;
  return (values + 1) * kMostBytesPerValue;
}

uint64_t SonyPacked12Bytes(const dng_image& image) { return Packed12Bytes(image.Size(), 0); }

void ReadSonyPacked12(dng_host& host, std::span<const uint8_t> data, dng_image& image) {
  UnpackPacked12(host, data, image, 0, 0);
}

// Presents itself as a four-plane image with the bounds of the three-plane target, so that a
// writer of four samples a pixel can fill the target through it.
SonyARQRepacker::SonyARQRepacker(dng_image& target)
    : dng_image(target.Bounds(), 4, target.GetPixelType()), fTarget(target) {
  Require(target.Planes() == 3 && target.GetPixelType() == PixelType::kUint16, "A four-shot image has three planes");
}

void SonyARQRepacker::AcquireTileBuffer(dng_tile_buffer&, const dng_rect&, bool) const {
  ThrowProgramError("A four-shot repacker can only be written");
}

// Acquiring a buffer always throws, so there is nothing to release.
void SonyARQRepacker::ReleaseTileBuffer(dng_tile_buffer&) const {}

void SonyARQRepacker::DoGet(dng_pixel_buffer&) const { ThrowProgramError("A four-shot repacker can only be written"); }

void SonyARQRepacker::DoPut(const dng_pixel_buffer& buffer) {
  // The four samples of a pixel are folded together, so they must come together.
  RequireFormat(buffer.fPlane == 0 && buffer.fPlanes == 4, "A four-shot composite's samples are not interleaved");
  const dng_rect& area = buffer.fArea;
  const uint32_t width = area.W();
  std::vector<uint16_t> row(size_t{width} * 3);
  for (int32_t v = area.t; v < area.b; ++v) {
    for (uint32_t i = 0; i < width; ++i) {
      const int32_t h = area.l + static_cast<int32_t>(i);
      const auto sample = [&](uint32_t plane) {
        return uint32_t{*buffer.ConstPixel<uint16_t>(v, h, buffer.fPlane + plane)};
      };
      row[3 * i] = static_cast<uint16_t>(sample(0));
      // The two middle samples are averaged with halves rounded up: 100 and 103 give 102. The sum
      // is taken in 32 bits, as two 16-bit samples can exceed 65535.
      row[3 * i + 1] = static_cast<uint16_t>((sample(1) + sample(2) + 1) / 2);
      row[3 * i + 2] = static_cast<uint16_t>(sample(3));
    }
    dng_pixel_buffer line(dng_rect(v, area.l, v + 1, area.r), 0, 3, PixelType::kUint16,
                          PlanarConfiguration::kInterleaved, row.data());
    fTarget.Put(line);
  }
}
