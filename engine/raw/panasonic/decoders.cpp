/*
 * Decodes three layouts of Panasonic raw data: classic groups of fourteen predicted samples,
 * sixteen-byte blocks that also hold fourteen, and chunks of plain 12-bit or 14-bit samples. The
 * size functions tell how many bytes a layout needs, at most or exactly, and the decoders write
 * whole groups row by row through DecodeBands. Classic and packed data run through one reader from
 * row to row, so rows must be decoded in order; blocks are located by row number. Data that end
 * too soon raise kErrorEndOfFile.
 */
#include "raw/panasonic/decoders.h"

#include <algorithm>
#include <array>
#include <span>

#include "foundation/core/errors.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "raw/band_writer.h"
#include "raw/kit/bit_readers.h"

namespace {

constexpr uint32_t kChunkSize = RotatedBlockBitReader::kChunkBytes;
/// Of a classic group of fourteen samples: four 2-bit shifts and at most 12 bits a sample.
constexpr uint64_t kMostClassicGroupBits = 4 * 2 + 14 * 12;

// Rounds up to whole blocks: one byte past a block counts as two blocks.
uint64_t WholeBlocks(uint64_t bytes) {
  constexpr uint64_t kBlock = RotatedBlockBitReader::kBlockBytes;
  return (bytes + kBlock - 1) / kBlock * kBlock;
}

void RequireWhole(bool whole) {
  if (!whole) ThrowDngError(kErrorEndOfFile, "Panasonic raw data end too soon");
}

/// Runs `decodeRow(row, samples, groups)` for every row, into a band buffer `groupWidth` samples a group wide, and puts
/// each band.
template <typename DecodeRow>
void DecodeBands(dng_host& host, dng_image& image, uint32_t groupWidth, DecodeRow&& decodeRow) {
  // Rounded up, so the rows can reach past the image's right edge: 4000 columns take 286 groups of
  // 14, or 4004 samples.
  const uint32_t groups = SafeCeilDivide(image.Width(), groupWidth);
  const dng_rect area = dng_rect::OfSize(image.Height(), SafeUnsignedMult(groups, groupWidth)) + image.Bounds().TL();
  PutRows(host, image, {.fArea = area},
          [&](int32_t row, std::span<uint16_t> samples) { decodeRow(row, samples.data(), groups); });
}

// Even and odd samples are predicted separately, each from the one two places before. A predictor
// stays 0 until its first nonzero byte, which begins a 12-bit value; after that, bytes hold scaled
// differences.
void DecodeClassicGroup(RotatedBlockBitReader& bits, uint16_t* out) {
  std::array<int32_t, 2> pred{};
  std::array<uint32_t, 2> nonzero{};
  uint32_t shift = 0;
  for (uint32_t j = 0; j < 14; ++j) {
    // Samples 2, 5, 8 and 11 read a new shift; the codes 0, 1, 2 and 3 give 0, 1, 2 and 4.
    if (j % 3 == 2) shift = 4u >> (3 - bits.Take(2));
    const uint32_t i = j & 1;
    if (nonzero[i] != 0) {
      const auto x = static_cast<int32_t>(bits.Take(8));
      // A zero byte repeats the predictor unchanged.
      if (x != 0) {
        // The difference is centred on 0x80: from 1000 with shift 2, the byte 0x90 gives 1000 -
        // 512 + 576 = 1064.
        pred[i] -= 0x80 << shift;
        // Where the centred value would be negative, or the shift is 4, just the bits below the
        // shift survive and the byte supplies the rest.
        if (pred[i] < 0 || shift == 4) pred[i] &= (1 << shift) - 1;
        pred[i] += x << shift;
      }
    } else {
      nonzero[i] = bits.Take(8);
      // The last two samples read the four extra bits even after a zero byte.
      if (nonzero[i] != 0 || j > 11) pred[i] = static_cast<int32_t>(nonzero[i] << 4 | bits.Take(4));
    }
    out[j] = static_cast<uint16_t>(pred[i]);
  }
}

/// The sixteen bytes are one little-endian number, read in fields from the top down.
void DecodeBlocksGroup(std::span<const uint8_t> bytes, uint16_t* out) {
  enum class Kind { kZero, kLong, kShort };
  FromTheEndBitReader fields(bytes);
  std::array<int32_t, 14> value{};
  std::array<Kind, 14> kind{};
  // Bit 1 is set once an even sample has had its 12-bit value, bit 2 once an odd one has.
  uint32_t usedLong = 0;
  const auto parityBit = [](uint32_t index) { return (index & 1) == 0 ? 1u : 2u; };
  for (uint32_t index = 0; index < 2; ++index) {
    if (fields.Peek(8) == 0) {
      kind[index] = Kind::kZero;
      fields.Skip(8);
    } else {
      kind[index] = Kind::kLong;
      value[index] = static_cast<int32_t>(fields.Get(12));
      usedLong |= parityBit(index);
    }
  }
  struct Coding {
    int32_t fBase;
    int32_t fModulus;
    uint32_t fShift;
  };
  // Base and modulus follow from the shift, as 0x80 and 1 shifted by it.
  static constexpr std::array<Coding, 4> kCodings = {{{0x80, 1, 0}, {0x100, 2, 1}, {0x200, 4, 2}, {0x800, 16, 4}}};
  for (uint32_t group = 0; group < 4; ++group) {
    const uint32_t selector = fields.Get(2);
    const Coding& coding = kCodings[selector];
    // Four groups of three cover samples 2 to 13. Two 12-bit values, four selectors and twelve
    // bytes fill the 128 bits exactly.
    for (uint32_t index = 2 + 3 * group; index < 5 + 3 * group; ++index) {
      const int32_t previous = value[index - 2];
      const uint32_t field = fields.Peek(8);
      if (field == 0) {
        kind[index] = Kind::kZero;
        // The sample is written as 0, but its slot keeps the earlier value so that the next one of
        // its parity can be predicted from it.
        value[index] = previous;
        fields.Skip(8);
      } else if ((usedLong & parityBit(index)) == 0 && usedLong != 3) {
        kind[index] = Kind::kLong;
        // The eight bits peeked at are the top of this 12-bit value, so they are read again with
        // it.
        value[index] = static_cast<int32_t>(fields.Get(12));
        usedLong |= parityBit(index);
      } else {
        kind[index] = Kind::kShort;
        int32_t c = previous - coding.fBase;
        // The remainder of a negative number is negative in C++, hence the second step: -5 modulo
        // 4 goes through -1 to 3.
        if (c < 0 || selector == 3) c = ((c % coding.fModulus) + coding.fModulus) % coding.fModulus;
        value[index] = c + static_cast<int32_t>(field << coding.fShift);
        fields.Skip(8);
      }
    }
  }
  for (uint32_t index = 0; index < 14; ++index) {
    // The camera's black offset of 15; a sample below it is clipped rather than wrapped round.
    out[index] = kind[index] == Kind::kZero ? 0 : static_cast<uint16_t>(std::clamp(value[index] - 15, 0, 0xFFFF));
  }
}

// Ten samples fill 120 and nine fill 126 of a chunk's 128 bits; the rest is unused.
uint32_t PackedChunkSamples(uint32_t bits) { return bits == 12 ? 10 : 9; }

/// Ten 12-bit or nine 14-bit samples of a chunk, lowest bits first.
void UnpackChunk(std::span<const uint8_t> bytes, uint32_t bits, uint16_t* out) {
  LowFirstByteBitReader fields(bytes);
  const uint32_t count = PackedChunkSamples(bits);
  for (uint32_t k = 0; k < count; ++k) out[k] = static_cast<uint16_t>(fields.Get(bits));
}

void DecodePacked(dng_host& host, std::span<const uint8_t> data, dng_image& image, uint32_t bits) {
  const uint32_t perChunk = PackedChunkSamples(bits);
  RotatedBlockBitReader reader(data);
  DecodeBands(host, image, perChunk, [&](int32_t, uint16_t* row, uint32_t chunks) {
    for (uint32_t chunk = 0; chunk < chunks; ++chunk, row += perChunk) UnpackChunk(reader.TakeChunk(), bits, row);
    // Checked after a row's chunks and before the row is handed on.
    RequireWhole(!reader.Overrun());
  });
}

}  // namespace

// An upper bound, as the coded length varies: at most 176 bits, or 22 bytes, for a group. The
// product is taken in 64 bits so that large images do not overflow it.
uint64_t PanasonicClassicMostBytes(const dng_image& image) {
  const uint64_t groups = uint64_t{SafeCeilDivide(image.Width(), 14)} * image.Height();
  return WholeBlocks((groups * kMostClassicGroupBits + 7) / 8);
}

void DecodePanasonicClassic(dng_host& host, std::span<const uint8_t> data, dng_image& image) {
  RotatedBlockBitReader bits(data);
  DecodeBands(host, image, 14, [&](int32_t, uint16_t* row, uint32_t groups) {
    for (uint32_t group = 0; group < groups; ++group, row += 14) DecodeClassicGroup(bits, row);
    RequireWhole(!bits.Overrun());
  });
}

uint64_t PanasonicBlocksBytes(const dng_image& image) {
  return uint64_t{SafeCeilDivide(image.Width(), 14)} * kChunkSize * image.Height();
}

void DecodePanasonicBlocks(dng_host& host, std::span<const uint8_t> data, dng_image& image) {
  // Checked once in advance, which keeps the subspans below within the data.
  RequireWhole(data.size() >= PanasonicBlocksBytes(image));
  const size_t groups = SafeCeilDivide(image.Width(), 14);
  const int32_t top = image.Bounds().t;
  DecodeBands(host, image, 14, [&](int32_t row, uint16_t* out, uint32_t) {
    // Rows count from the image's top, which need not be 0, while the data start at its first row.
    const auto bytes = data.subspan(size_t(row - top) * groups * kChunkSize, groups * kChunkSize);
    for (size_t group = 0; group < groups; ++group, out += 14) {
      DecodeBlocksGroup(bytes.subspan(group * kChunkSize, kChunkSize), out);
    }
  });
}

uint64_t PanasonicPackedBytes(const dng_image& image, uint32_t bits) {
  const uint64_t chunks = uint64_t{SafeCeilDivide(image.Width(), PackedChunkSamples(bits))} * image.Height();
  return WholeBlocks(chunks * kChunkSize);
}

void DecodePanasonicPacked12(dng_host& host, std::span<const uint8_t> data, dng_image& image) {
  DecodePacked(host, data, image, 12);
}

void DecodePanasonicPacked14(dng_host& host, std::span<const uint8_t> data, dng_image& image) {
  DecodePacked(host, data, image, 14);
}
