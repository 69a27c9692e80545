#include "raw/phaseone/decoders.h"

#include <algorithm>
#include <array>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/core/tile_iterator.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "negative/tiff/engine_shared.h"

namespace {

constexpr int32_t kBandHeight = 16;
constexpr uint32_t kGroup = 8;
constexpr uint32_t kPlainLength = 14;
/// The bits that each sample of a format-2 pair keeps; the others come from its partner. This is the mask that the
/// backs' files are written with: samples of single set bits, and whole pictures, come back right with it alone, and
/// other readers of these files read them so.
constexpr uint32_t kScrambleMask = 0x1354;
constexpr std::array<uint32_t, 10> kLengths = {8, 7, 6, 9, 11, 10, 5, 12, 14, 13};

/// Runs `decodeRow(row, samples)` for every row in order and puts the rows into plane 0 a band at a time.
template <typename DecodeRow>
void DecodeBands(dng_host& host, dng_image& image, DecodeRow&& decodeRow) {
  const dng_rect bounds = image.Bounds();
  const auto samples = host.Allocate(SafeUnsignedMult(sizeof(uint16_t), kBandHeight, bounds.W()));
  for (const dng_rect& band : dng_tile_iterator(dng_point(kBandHeight, bounds.W()), bounds)) {
    host.SniffForAbort();
    dng_pixel_buffer buffer(band, 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar, samples->Buffer());
    for (int32_t v = band.t; v < band.b; ++v) {
      decodeRow(v, std::span<uint16_t>(buffer.Pixel<uint16_t>(v, band.l, 0), bounds.W()));
    }
    image.Put(buffer);
  }
}

/// Bits from the most significant on, refilled a 32-bit word at a time in the stream's byte order.
class RowBits {
 public:
  explicit RowBits(dng_stream& stream) : fStream(stream) {}

  uint32_t Take(uint32_t count) {
    if (count == 0) return 0;
    if (fCount < count) {
      fBuffer = fBuffer << 32 | fStream.Get_uint32();
      fCount += 32;
    }
    fCount -= count;
    return static_cast<uint32_t>(fBuffer >> fCount) & ((1u << count) - 1);
  }

 private:
  dng_stream& fStream;
  uint64_t fBuffer = 0;
  uint32_t fCount = 0;
};

/// A zero-run prefix of at most five bits and, after a run, one more bit pick the next length.
void UpdateLength(RowBits& bits, uint32_t& length) {
  uint32_t zeros = 0;
  while (zeros < 5 && bits.Take(1) == 0) ++zeros;
  if (zeros == 0) return;
  length = kLengths[2 * (zeros - 1) + bits.Take(1)];
}

}  // namespace

void DecodePhaseOneRow(dng_stream& stream, std::span<uint16_t> row) {
  RowBits bits(stream);
  std::array<uint32_t, 2> length = {kPlainLength, kPlainLength};
  std::array<uint16_t, 2> predictor{};
  const size_t groups = row.size() / kGroup;
  for (size_t group = 0; group < groups; ++group) {
    UpdateLength(bits, length[0]);
    UpdateLength(bits, length[1]);
    for (size_t i = 0; i < kGroup; ++i) {
      const size_t k = i & 1;
      uint16_t sample = 0;
      if (length[k] == kPlainLength) {
        sample = static_cast<uint16_t>(bits.Take(16));
      } else {
        const uint32_t half = 1u << (length[k] - 1);
        sample = static_cast<uint16_t>(predictor[k] + bits.Take(length[k]) + 1 - half);
      }
      predictor[k] = sample;
      row[group * kGroup + i] = sample;
    }
  }
  for (size_t i = groups * kGroup; i < row.size(); ++i) row[i] = static_cast<uint16_t>(bits.Take(16));
}

void ReadPhaseOneUncompressed(dng_host& host, dng_stream& stream, const zv_phase_one_values& values, dng_image& image) {
  const uint32_t width = image.Width();
  const uint64_t bytes = SafeUnsignedMult<uint64_t>(2, width, image.Height());
  const uint64_t start = values.fRawData.fOffset;
  RequireFormat(start <= stream.Length() && bytes <= stream.Length() - start, "The raw data run past the file");
  dng_sub_stream samples = stream.SubStream(start, bytes);
  const dng_stream_read_buffer_hint hint(samples, host.Allocator(), 0, bytes);
  const bool scrambled = values.fRawFormat == 2;
  const uint16_t k0 = values.fKey[0];
  const uint16_t k1 = values.fKey[1];
  DecodeBands(host, image, [&](int32_t, std::span<uint16_t> row) {
    for (uint16_t& sample : row) sample = samples.Get_uint16();
    if (!scrambled) return;
    for (size_t i = 0; i + 1 < row.size(); i += 2) {
      const uint16_t a = row[i] ^ k0;
      const uint16_t b = row[i + 1] ^ k1;
      row[i] = static_cast<uint16_t>((a & kScrambleMask) | (b & ~kScrambleMask));
      row[i + 1] = static_cast<uint16_t>((b & kScrambleMask) | (a & ~kScrambleMask));
    }
  });
}

void ReadPhaseOneRows(dng_host& host, dng_stream& stream, const zv_phase_one_values& values, dng_image& image) {
  const uint32_t height = image.Height();
  const zv_block& table = values.fStripOffsets;
  RequireFormat(table.fOffset != 0, "The compressed raw data have no strip offsets");
  // The table's length is what the file says it holds: a row beyond it has no offset.
  RequireFormat(table.fCount / 4 >= height, "Too few strip offsets for the raw data");
  RequireFormat(table.fOffset <= stream.Length() && uint64_t{height} * 4 <= stream.Length() - table.fOffset,
                "The strip offsets run past the file");
  std::vector<uint32_t> offsets(height);
  dng_sub_stream view = stream.SubStream(table.fOffset, uint64_t{height} * 4);
  view.SetBigEndian(stream.BigEndian());
  for (uint32_t& offset : offsets) offset = view.Get_uint32();
  // The rows' offsets count from the raw data's start, and every row lies in the raw data's block as far as the file
  // holds it.
  const uint64_t start = values.fRawData.fOffset;
  RequireFormat(start <= stream.Length(), "The raw data run past the file");
  dng_sub_stream block = stream.SubStream(start, std::min(values.fRawData.fCount, stream.Length() - start));
  const uint64_t first = offsets.front();
  const dng_stream_read_buffer_hint hint(block, host.Allocator(), first,
                                         block.Length() > first ? block.Length() - first : 0);
  DecodeBands(host, image, [&](int32_t row, std::span<uint16_t> samples) {
    block.SetReadPosition(offsets[row - image.Bounds().t]);
    DecodePhaseOneRow(block, samples);
  });
}
