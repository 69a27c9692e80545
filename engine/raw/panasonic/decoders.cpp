#include "raw/panasonic/decoders.h"

#include <algorithm>
#include <array>
#include <vector>

#include "foundation/core/scalar.h"
#include "foundation/core/tile_iterator.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "raw/band_writer.h"

namespace {

constexpr uint32_t kBlockSize = 16384;
constexpr uint32_t kRotation = 8184;
constexpr uint32_t kChunkSize = 16;
constexpr uint32_t kBitMask = kBlockSize * 8 - 1;

/// The camera's 16 KB blocks: each holds a span of the file rotated by 8184 bytes, and is taken bit field by bit
/// field from its end, sixteen bytes at a time.
class PanasonicBlockReader {
 public:
  explicit PanasonicBlockReader(dng_stream& stream) : fStream(stream) {}

  /// The next `count` bits, at most sixteen.
  uint32_t Take(uint32_t count) {
    if (fPosition == 0) Refill();
    fPosition = (fPosition - count) & kBitMask;
    const uint32_t byte = (fPosition >> 3) ^ 0x3FF0;
    const uint32_t word = fBlock[byte] | uint32_t{fBlock[byte + 1]} << 8;
    return (word >> (fPosition & 7)) & ((1u << count) - 1);
  }

  /// The block's next sixteen bytes, in block order.
  const uint8_t* TakeChunk() {
    if (fPosition == 0) Refill();
    fPosition = (fPosition - kChunkSize * 8) & kBitMask;
    return &fBlock[((fPosition >> 3) ^ 0x3FF0) & ~(kChunkSize - 1)];
  }

 private:
  void Refill() {
    fStream.Get(&fBlock[kRotation + kChunkSize], kBlockSize - kRotation - kChunkSize);
    fStream.Get(&fBlock[0], kRotation + kChunkSize);
  }

  dng_stream& fStream;
  std::array<uint8_t, kBlockSize + 2> fBlock{};  ///< Two spare bytes that stay zero.
  uint32_t fPosition = 0;                        ///< Of the bits, counted down.
};

/// Runs `decodeRow` for every row, into a band buffer `groupWidth` samples a group wide, and puts each band.
template <typename DecodeRow>
void DecodeBands(dng_host& host, dng_image& image, uint32_t groupWidth, DecodeRow&& decodeRow) {
  const uint32_t groups = SafeCeilDivide(image.Width(), groupWidth);
  const dng_rect area = dng_rect::OfSize(image.Height(), SafeUnsignedMult(groups, groupWidth)) + image.Bounds().TL();
  PutRows(host, image, {.fArea = area}, [&](int32_t, std::span<uint16_t> row) { decodeRow(row.data(), groups); });
}

void DecodeClassicGroup(PanasonicBlockReader& bits, uint16_t* out) {
  std::array<int32_t, 2> pred{};
  std::array<uint32_t, 2> nonzero{};
  uint32_t shift = 0;
  for (uint32_t j = 0; j < 14; ++j) {
    if (j % 3 == 2) shift = 4u >> (3 - bits.Take(2));
    const uint32_t i = j & 1;
    if (nonzero[i] != 0) {
      const auto x = static_cast<int32_t>(bits.Take(8));
      if (x != 0) {
        pred[i] -= 0x80 << shift;
        if (pred[i] < 0 || shift == 4) pred[i] &= (1 << shift) - 1;
        pred[i] += x << shift;
      }
    } else {
      nonzero[i] = bits.Take(8);
      if (nonzero[i] != 0 || j > 11) pred[i] = static_cast<int32_t>(nonzero[i] << 4 | bits.Take(4));
    }
    out[j] = static_cast<uint16_t>(pred[i]);
  }
}

/// The sixteen bytes as a little-endian number, read in fields from the top down.
class TopDownFields {
 public:
  explicit TopDownFields(const uint8_t* bytes) {
    for (int i = 15; i >= 0; --i) fValue = fValue << 8 | bytes[i];
  }
  /// The `count` bits below `position`, without moving.
  uint32_t Peek(uint32_t position, uint32_t count) const {
    return static_cast<uint32_t>(fValue >> (128 - position - count)) & ((1u << count) - 1);
  }

 private:
  unsigned __int128 fValue = 0;
};

void DecodeBlocksGroup(const uint8_t* bytes, uint16_t* out) {
  enum class Kind { kZero, kLong, kShort };
  const TopDownFields fields(bytes);
  std::array<int32_t, 14> value{};
  std::array<Kind, 14> kind{};
  uint32_t position = 0;
  uint32_t usedLong = 0;
  const auto parityBit = [](uint32_t index) { return (index & 1) == 0 ? 1u : 2u; };
  for (uint32_t index = 0; index < 2; ++index) {
    if (fields.Peek(position, 8) == 0) {
      kind[index] = Kind::kZero;
      position += 8;
    } else {
      kind[index] = Kind::kLong;
      value[index] = static_cast<int32_t>(fields.Peek(position, 12));
      usedLong |= parityBit(index);
      position += 12;
    }
  }
  struct Coding {
    int32_t fBase;
    int32_t fModulus;
    uint32_t fShift;
  };
  static constexpr std::array<Coding, 4> kCodings = {{{0x80, 1, 0}, {0x100, 2, 1}, {0x200, 4, 2}, {0x800, 16, 4}}};
  for (uint32_t group = 0; group < 4; ++group) {
    const uint32_t selector = fields.Peek(position, 2);
    position += 2;
    const Coding& coding = kCodings[selector];
    for (uint32_t index = 2 + 3 * group; index < 5 + 3 * group; ++index) {
      const int32_t previous = value[index - 2];
      const uint32_t field = fields.Peek(position, 8);
      if (field == 0) {
        kind[index] = Kind::kZero;
        value[index] = previous;
        position += 8;
      } else if ((usedLong & parityBit(index)) == 0 && usedLong != 3) {
        kind[index] = Kind::kLong;
        value[index] = static_cast<int32_t>(fields.Peek(position, 12));
        usedLong |= parityBit(index);
        position += 12;
      } else {
        kind[index] = Kind::kShort;
        int32_t c = previous - coding.fBase;
        if (c < 0 || selector == 3) c = ((c % coding.fModulus) + coding.fModulus) % coding.fModulus;
        value[index] = c + static_cast<int32_t>(field << coding.fShift);
        position += 8;
      }
    }
  }
  for (uint32_t index = 0; index < 14; ++index) {
    // The camera's black offset of 15; a sample below it is clipped rather than wrapped round.
    out[index] = kind[index] == Kind::kZero ? 0 : static_cast<uint16_t>(std::clamp(value[index] - 15, 0, 0xFFFF));
  }
}

/// Ten 12-bit or nine 14-bit samples of a chunk, lowest bits first.
void UnpackChunk(const uint8_t* bytes, uint32_t bits, uint16_t* out) {
  unsigned __int128 chunk = 0;
  for (int i = 15; i >= 0; --i) chunk = chunk << 8 | bytes[i];
  const uint32_t count = bits == 12 ? 10 : 9;
  for (uint32_t k = 0; k < count; ++k) {
    out[k] = static_cast<uint16_t>(static_cast<uint32_t>(chunk >> (bits * k)) & ((1u << bits) - 1));
  }
}

void DecodePacked(dng_host& host, dng_stream& stream, dng_image& image, uint32_t bits) {
  const uint32_t perChunk = bits == 12 ? 10 : 9;
  const dng_stream_read_buffer_hint hint(stream, host.Allocator(), stream.Position(),
                                         stream.Length() - std::min(stream.Length(), stream.Position()));
  PanasonicBlockReader reader(stream);
  DecodeBands(host, image, perChunk, [&](uint16_t* row, uint32_t chunks) {
    for (uint32_t chunk = 0; chunk < chunks; ++chunk, row += perChunk) UnpackChunk(reader.TakeChunk(), bits, row);
  });
}

}  // namespace

void DecodePanasonicClassic(dng_host& host, dng_stream& stream, dng_image& image) {
  const dng_stream_read_buffer_hint hint(stream, host.Allocator(), stream.Position(),
                                         stream.Length() - std::min(stream.Length(), stream.Position()));
  PanasonicBlockReader bits(stream);
  DecodeBands(host, image, 14, [&](uint16_t* row, uint32_t groups) {
    for (uint32_t group = 0; group < groups; ++group, row += 14) DecodeClassicGroup(bits, row);
  });
}

void DecodePanasonicBlocks(dng_host& host, dng_stream& stream, dng_image& image) {
  const uint32_t groups = SafeCeilDivide(image.Width(), 14);
  const uint64_t rowBytes = uint64_t{groups} * kChunkSize;
  const dng_stream_read_buffer_hint hint(stream, host.Allocator(), stream.Position(), rowBytes * image.Height());
  std::vector<uint8_t> bytes(rowBytes);
  DecodeBands(host, image, 14, [&](uint16_t* row, uint32_t count) {
    stream.Get(bytes);
    for (uint32_t group = 0; group < count; ++group, row += 14) DecodeBlocksGroup(&bytes[group * kChunkSize], row);
  });
}

void DecodePanasonicPacked12(dng_host& host, dng_stream& stream, dng_image& image) {
  DecodePacked(host, stream, image, 12);
}

void DecodePanasonicPacked14(dng_host& host, dng_stream& stream, dng_image& image) {
  DecodePacked(host, stream, image, 14);
}
