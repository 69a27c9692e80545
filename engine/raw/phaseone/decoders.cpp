#include "raw/phaseone/decoders.h"

#include <algorithm>
#include <array>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/core/tile_iterator.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/bit_reader.h"
#include "foundation/streams/stream.h"
#include "negative/tiff/engine_shared.h"
#include "raw/band_writer.h"
#include "raw/kit/bit_readers.h"

namespace {

constexpr uint32_t kGroup = 8;
constexpr uint32_t kPlainLength = 14;
/// The bits that each sample of a format-2 pair keeps; the others come from its partner. This is the mask that the
/// backs' files are written with: samples of single set bits, and whole pictures, come back right with it alone, and
/// other readers of these files read them so.
constexpr uint32_t kScrambleMask = 0x1354;
constexpr std::array<uint32_t, 10> kLengths = {8, 7, 6, 9, 11, 10, 5, 12, 14, 13};

/// A zero-run prefix of at most five bits and, after a run, one more bit pick the next length.
template <typename Bits>
void UpdateLength(Bits& bits, uint32_t& length) {
  uint32_t zeros = 0;
  while (zeros < 5 && bits.Get(1) == 0) ++zeros;
  if (zeros == 0) return;
  length = kLengths[2 * (zeros - 1) + bits.Get(1)];
}

/// A row's bits, from the most significant on, out of its 32-bit words.
template <typename Bits>
void DecodeRow(std::span<const uint8_t> words, std::span<uint16_t> row) {
  Bits bits(words);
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
        sample = static_cast<uint16_t>(bits.Get(16));
      } else {
        const uint32_t half = 1u << (length[k] - 1);
        sample = static_cast<uint16_t>(predictor[k] + bits.Get(length[k]) + 1 - half);
      }
      predictor[k] = sample;
      row[group * kGroup + i] = sample;
    }
  }
  for (size_t i = groups * kGroup; i < row.size(); ++i) row[i] = static_cast<uint16_t>(bits.Get(16));
  if (bits.Overrun()) ThrowDngError(kErrorEndOfFile, "A Phase One row ends too soon");
}

}  // namespace

void DecodePhaseOneRow(std::span<const uint8_t> bytes, bool bigEndian, std::span<uint16_t> row) {
  // Only whole words are read.
  const std::span<const uint8_t> words = bytes.first(bytes.size() / 4 * 4);
  if (bigEndian) {
    DecodeRow<BitReader>(words, row);
  } else {
    DecodeRow<LittleWordBitReader<4>>(words, row);
  }
}

void ReadPhaseOneUncompressed(dng_host& host, std::span<const uint8_t> samples, bool bigEndian,
                              const zv_phase_one_values& values, dng_image& image) {
  const dng_rect bounds = image.Bounds();
  const size_t rowBytes = size_t{2} * bounds.W();
  RequireFormat(samples.size() >= SafeUnsignedMult<uint64_t>(rowBytes, bounds.H()), "The raw data run past the file");
  const bool scrambled = values.fRawFormat == 2;
  const uint16_t k0 = values.fKey[0];
  const uint16_t k1 = values.fKey[1];
  PutRows(host, image, {.fArea = bounds}, [&](int32_t v, std::span<uint16_t> row) {
    const auto bytes = samples.subspan(rowBytes * size_t(v - bounds.t), rowBytes);
    for (size_t i = 0; i < row.size(); ++i) {
      const uint32_t first = bytes[2 * i];
      const uint32_t second = bytes[2 * i + 1];
      row[i] = static_cast<uint16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
    if (!scrambled) return;
    for (size_t i = 0; i + 1 < row.size(); i += 2) {
      const uint16_t a = row[i] ^ k0;
      const uint16_t b = row[i + 1] ^ k1;
      row[i] = static_cast<uint16_t>((a & kScrambleMask) | (b & ~kScrambleMask));
      row[i + 1] = static_cast<uint16_t>((b & kScrambleMask) | (a & ~kScrambleMask));
    }
  });
}

void ReadPhaseOneRows(dng_host& host, std::span<const uint8_t> block, std::span<const uint32_t> rowOffsets,
                      bool bigEndian, dng_image& image) {
  Require(rowOffsets.size() >= image.Height(), "Too few row offsets");
  PutRows(host, image, {.fArea = image.Bounds()}, [&](int32_t row, std::span<uint16_t> samples) {
    const uint32_t offset = rowOffsets[size_t(row - image.Bounds().t)];
    if (offset > block.size()) ThrowDngError(kErrorEndOfFile, "A Phase One row begins past the raw data");
    DecodePhaseOneRow(block.subspan(offset), bigEndian, samples);
  });
}
