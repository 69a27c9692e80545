#include "raw/samsung/decoders.h"

#include <algorithm>
#include <array>

#include "foundation/core/errors.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/core/tile_iterator.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/bit_reader.h"
#include "raw/band_writer.h"
#include "raw/kit/bit_readers.h"
#include "raw/kit/differences.h"
#include "raw/kit/prefix_codes.h"

namespace {

constexpr int64_t kTwelveBitMax = 4095;
constexpr uint32_t kRowOffsetVersion = 22065;
constexpr uint32_t kMotionVersion = 22067;
constexpr uint32_t kLargestSide = 10000;

[[noreturn]] void Fail(const char* text) { ThrowBadFormat(text); }

constexpr const char* kNoSize = "The raw data's header gives a size of nothing, or of more than 10000 pixels a side";
constexpr const char* kOtherSize = "The raw data's header gives another size than their directory";
constexpr const char* kAboveTheTop = "A block of the raw data's first two rows predicts from rows above the picture";

uint32_t Ceil(uint32_t value, uint32_t multiple) { return (value + multiple - 1) / multiple * multiple; }

uint16_t Limit(int64_t value, int64_t maximum) { return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, maximum)); }

/// A bit length changed by a 2-bit code: kept, one more, one less, or a new one that `readNew` reads.
template <typename ReadNew>
int32_t ChangedLength(uint32_t code, int32_t length, ReadNew&& readNew) {
  switch (code) {
    case 0: return length;
    case 1: return length + 1;
    case 2:
      // One less than nothing has no meaning.
      if (length == 0) Fail("A sample length of the raw data falls below 0");
      return length - 1;
    default: return static_cast<int32_t>(readNew());
  }
}

/// The motion format's bits: 32-bit little-endian words, each row from a 16-byte boundary that depends on where the
/// row before ended. No bit that is used may lie beyond the strip.
class MotionBits {
 public:
  explicit MotionBits(std::span<const uint8_t> bytes) : fBits(bytes) {}

  uint32_t Get(uint32_t count) { return fBits.Get(count); }
  int32_t GetSigned(uint32_t count) { return TwosComplement(Get(count), count); }

  /// Raises where the bits taken have run past the strip.
  void RequireWithin() const {
    if (fBits.Overrun()) Fail("A row of the raw data runs past its block");
  }

  /// The camera's coder keeps a window of two words, taking in the next as soon as one is used up, and aligns each
  /// row by where that window has come to and whether any bit of its first word is used.
  void AlignRow() {
    const size_t taken = fBits.BitPosition();
    size_t next = taken / 32 * 4 + 8;  // the word after the window
    switch (next % 16) {
      case 4: next -= 4; break;
      case 12: next += 4; break;
      case 8: next = taken % 32 != 0 ? next + 8 : next - 8; break;
      default: break;
    }
    fBits.Seek(next);
  }

 private:
  LittleWordBitReader<4> fBits;
};

/// The prefix codes of compression 32772 and the bits that follow each.
struct PrefixCode {
  uint32_t fCode;
  uint32_t fLength;
  uint32_t fBits;
};

constexpr std::array<PrefixCode, 13> kPrefixes = {{
    {0b01, 2, 6},
    {0b10, 2, 5},
    {0b000, 3, 4},
    {0b001, 3, 7},
    {0b1100, 4, 3},
    {0b1110, 4, 8},
    {0b1111, 4, 2},
    {0b11011, 5, 1},
    {0b110100, 6, 0},
    {0b1101010, 7, 9},
    {0b11010110, 8, 10},
    {0b110101110, 9, 11},
    {0b1101011110, 10, 12},
}};

constexpr uint32_t kLongestPrefix = 10;

PrefixCodes<kLongestPrefix> NXF1Codes() {
  PrefixCodes<kLongestPrefix> codes;
  for (const PrefixCode& code : kPrefixes) codes.Insert(code.fCode, code.fLength, uint8_t(code.fBits));
  codes.MakeTable();
  return codes;
}

/// The difference that the next prefix code and the bits after it give.
int32_t NXF1Value(BitReader& bits, const PrefixCodes<kLongestPrefix>& codes) {
  bits.Refill();
  const auto code = codes.Find(uint32_t(bits.Peek() >> (64 - kLongestPrefix)));
  // One prefix begins no code: the camera's own reader reads on after it until the strip ends.
  if (code.fLength == 0) ThrowDngError(kErrorEndOfFile, "The raw data end before the picture is whole");
  bits.Skip(code.fLength);
  return CodedDifference(bits.Get(code.fSymbol), code.fSymbol);
}

}  // namespace

void PutSamples(dng_host& host, const std::vector<uint16_t>& samples, uint32_t pitch, dng_image& image) {
  const dng_rect bounds = image.Bounds();
  PutRows(host, image, {.fArea = bounds}, [&](int32_t row, std::span<uint16_t> out) {
    std::copy_n(&samples[size_t(row - bounds.t) * pitch], out.size(), out.begin());
  });
}

void ReadSamsungPacked12(dng_host& host, std::span<const uint8_t> strip, dng_image& image) {
  const uint32_t width = image.Width();
  const uint32_t height = image.Height();
  const uint64_t rowBytes = uint64_t{width / 2} * 3 + (width & 1) * 2;
  RequireFormat(rowBytes * height <= strip.size(), "The file ends before its raw data");
  std::vector<uint16_t> samples(size_t{width} * height);
  for (uint32_t r = 0; r < height; ++r) {
    const std::span<uint16_t> out = std::span(samples).subspan(size_t{r} * width, width);
    const std::span<const uint8_t> row = strip.subspan(r * rowBytes, rowBytes);
    // The high bits come first, as the cameras' files are laid out: the first sample's eight and then four, the
    // second's four and then eight. Read low bits first, the samples of a real file come out scrambled.
    for (uint32_t pair = 0; pair < width / 2; ++pair) {
      const auto b = row.subspan(size_t{pair} * 3, 3);
      out[2 * pair] = static_cast<uint16_t>(b[0] << 4 | b[1] >> 4);
      out[2 * pair + 1] = static_cast<uint16_t>((b[1] & 15) << 8 | b[2]);
    }
    if (width & 1) {
      const auto b = row.subspan(size_t{width / 2} * 3, 2);
      out[width - 1] = static_cast<uint16_t>(b[0] << 4 | b[1] >> 4);
    }
  }
  PutSamples(host, samples, width, image);
}

void DecodeSamsungNXF1(dng_host& host, std::span<const uint8_t> strip, dng_image& image) {
  const uint32_t width = image.Width();
  const uint32_t height = image.Height();
  std::vector<uint16_t> samples(SafeUnsignedMult<size_t>(width, height));
  BitReader bits(strip);
  const PrefixCodes<kLongestPrefix> codes = NXF1Codes();
  std::vector<int32_t> values(samples.size());
  for (int32_t& value : values) {
    value = NXF1Value(bits, codes);
    if (bits.Overrun()) ThrowDngError(kErrorEndOfFile, "The raw data end before the picture is whole");
  }
  for (uint32_t r = 0; r < height; ++r) {
    for (uint32_t c = 0; c < width; ++c) {
      const size_t at = size_t{r} * width + c;
      int64_t sum = values[at];
      if (c >= 2) {
        sum += samples[at - 2];
      } else if (r >= 2) {
        sum += samples[at - 2 * size_t{width}];
      }
      samples[at] = Limit(sum, kTwelveBitMax);
    }
  }
  PutSamples(host, samples, width, image);
}

void DecodeSamsungRowOffsets(dng_host& host, std::span<const uint8_t> strip, std::span<const uint32_t> rowOffsets,
                             dng_image& image) {
  // Only whole words are read: a bit of the strip's last bytes that do not fill one is beyond it.
  LittleWordBitReader<4> bits(strip.first(strip.size() / 4 * 4));
  const auto requireWithin = [&] {
    if (bits.Overrun()) Fail("A row of the raw data runs past its block");
  };
  if (bits.Get(16) != kRowOffsetVersion) Fail("The raw data's header is of a version that the camera does not write");
  bits.Get(4);
  if (bits.Get(4) != 12) Fail("The raw data's header gives another sample depth than the 12 bits of their coding");
  const uint32_t width = bits.Get(16);
  const uint32_t height = bits.Get(16);
  requireWithin();
  if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) Fail(kNoSize);
  if (width != image.Width() || height != image.Height()) Fail(kOtherSize);
  if (rowOffsets.size() < height) ThrowProgramError("The raw data have fewer row offsets than rows");

  const uint32_t pitch = Ceil(width, 16);
  std::vector<uint16_t> slots(size_t{pitch} * height);
  for (uint32_t row = 0; row < height; ++row) {
    const uint64_t start = rowOffsets[row];
    if (start + 4 < (bits.BitPosition() + 7) / 8)
      Fail("A row of the raw data begins before the end of the row above it");
    bits.Seek(start);
    std::array<int32_t, 4> lengths{};
    lengths.fill(row < 2 ? 7 : 4);
    int32_t previousEven = 128;
    int32_t previousOdd = 128;
    uint16_t* out = &slots[size_t{row} * pitch];
    const uint16_t* above = &slots[size_t{row > 0 ? row - 1 : 0} * pitch];
    const uint16_t* twoAbove = &slots[size_t{row > 1 ? row - 2 : 0} * pitch];
    for (uint32_t block = 0; block < pitch; block += 16) {
      const bool vertical = bits.Get(1) != 0;
      // The four groups' codes come first, then the new lengths of the groups whose code asks for one, in order, as
      // the cameras' files are laid out; a code followed at once by its length misreads them from the first block.
      std::array<uint32_t, 4> codes{};
      for (uint32_t& code : codes) code = bits.Get(2);
      for (uint32_t g = 0; g < 4; ++g) {
        lengths[g] = ChangedLength(codes[g], lengths[g], [&] { return bits.Get(4); });
        if (lengths[g] > 15) Fail("A block of the raw data gives its samples more than 15 bits");
      }
      std::array<int32_t, 16> d{};
      for (uint32_t i = 0; i < 16; ++i) {
        const auto length = uint32_t(lengths[i / 4]);
        d[i] = TwosComplement(bits.Get(length), length);
      }
      requireWithin();
      for (uint32_t i = 0; i < 16; ++i) {
        int64_t base = i < 8 ? previousEven : previousOdd;
        if (vertical) base = i < 8 ? above[block + i] : twoAbove[block + i];
        out[block + i] = Limit(base + d[i], kTwelveBitMax);
      }
      previousEven = out[block + 7];
      previousOdd = out[block + 15];
    }
  }

  std::vector<uint16_t> samples(slots.size());
  for (uint32_t row = 0; row < height; ++row) {
    for (uint32_t block = 0; block < pitch; block += 16) {
      const uint16_t* in = &slots[size_t{row} * pitch + block];
      uint16_t* out = &samples[size_t{row} * pitch + block];
      for (uint32_t k = 0; k < 8; ++k) {
        out[2 * k] = in[k];
        out[2 * k + 1] = in[8 + k];
      }
    }
  }
  for (uint32_t row = 0; row + 1 < height; row += 2) {
    uint16_t* first = &samples[size_t{row} * pitch];
    uint16_t* second = first + pitch;
    for (uint32_t c = 0; c < pitch; c += 2) std::swap(first[c + 1], second[c]);
  }
  PutSamples(host, samples, pitch, image);
}

void DecodeSamsungMotion(dng_host& host, std::span<const uint8_t> strip, dng_image& image) {
  MotionBits bits(strip);
  if (bits.Get(16) != kMotionVersion) Fail("The raw data's header is of a version that the camera does not write");
  const uint32_t layout = bits.Get(4);
  const uint32_t depth = bits.Get(4) + 1;
  if (depth != 12 && depth != 14) Fail("The raw data's header gives a sample depth that the camera does not write");
  const uint32_t blocksPerUnit = bits.Get(4);
  if (blocksPerUnit == 0) Fail("The raw data's header gives no blocks to each change of magnitude");
  bits.Get(4);
  const uint32_t width = bits.Get(16);
  const uint32_t height = bits.Get(16);
  if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) Fail(kNoSize);
  if (width != image.Width() || height != image.Height()) Fail(kOtherSize);
  bits.Get(16);
  bits.Get(4);
  const uint32_t options = bits.Get(4);
  bits.Get(16);
  const int64_t step = bits.Get(8);
  bits.Get(2);
  const int64_t initial = bits.Get(14);
  bits.RequireWithin();
  const int64_t maximum = (int64_t{1} << depth) - 1;
  const bool noLengthFlags = options & 1;
  const bool shortVectors = options & 2;
  const bool noMagnitude = options & 4;
  const uint32_t newLengthBits = depth > 15 ? 5 : 4;

  const uint32_t planeWidth = Ceil((width + 1) / 2, 8);
  std::vector<uint16_t> green(size_t{planeWidth} * height);
  // A row of each for every pair of image rows, and for the last row of an odd height, which the coding holds as it
  // holds any other even row: the samples of its pair that it lacks are none.
  std::vector<uint16_t> planeA(size_t{planeWidth} * ((height + 1) / 2));
  std::vector<uint16_t> planeB(planeA.size());
  constexpr std::array<int32_t, 7> kOffsets = {-4, -2, -1, 0, 1, 2, 4};

  for (uint32_t row = 0; row < height; ++row) {
    host.SniffForAbort();
    bits.AlignRow();
    int64_t k = 0;
    std::array<std::array<int32_t, 2>, 2> remembered{};
    for (auto& pair : remembered) pair.fill(row < 2 ? 7 : 4);
    uint32_t vector = 7;
    std::vector<uint16_t>& other = row % 2 == 0 ? planeA : planeB;
    const std::array<uint16_t*, 2> planeRows = {&green[size_t{row} * planeWidth], &other[size_t{row / 2} * planeWidth]};
    const std::array<const uint16_t*, 2> sourceRows = {row >= 1 ? &green[size_t{row - 1} * planeWidth] : nullptr,
                                                       row >= 2 ? &other[size_t{row / 2 - 1} * planeWidth] : nullptr};
    for (uint32_t j = 0; j < planeWidth; j += 8) {
      if (!noMagnitude && (j / 8) % blocksPerUnit == 0) {
        switch (bits.Get(2)) {
          case 1: k -= step; break;
          case 2: k += step; break;
          case 3: k = bits.Get(12); break;
          default: break;
        }
      }
      uint32_t n = vector;
      if (shortVectors) {
        n = bits.Get(1) ? 3 : 7;
      } else if (bits.Get(1) == 0) {
        n = bits.Get(3);
      }
      if (row < 2 && n != 7) Fail(kAboveTheTop);
      std::array<std::array<int32_t, 2>, 2> lengths{};
      const bool flat = noLengthFlags ? false : bits.Get(1) == 1;
      if (!flat) {
        const uint32_t codes = bits.Get(8);
        for (uint32_t plane = 0; plane < 2; ++plane) {
          for (uint32_t g = 0; g < 2; ++g) {
            const uint32_t code = (codes >> (6 - 2 * (2 * plane + g))) & 3;
            auto& pair = remembered[plane];
            const int32_t length = ChangedLength(code, pair[0], [&] { return bits.Get(newLengthBits); });
            if (length > int32_t(depth) + 1)
              Fail("A block of the raw data gives its samples more bits than their depth");
            pair = {pair[1], length};
            lengths[plane][g] = length;
          }
        }
      }
      for (uint32_t plane = 0; plane < 2; ++plane) {
        uint16_t* out = planeRows[plane] + j;
        std::array<int64_t, 8> prediction{};
        if (n == 7) {
          prediction.fill(j == 0 ? initial : out[-1]);
        } else {
          const int32_t o = kOffsets[std::min<uint32_t>(n, 6)];
          const uint16_t* source = sourceRows[plane];
          if (!source) Fail(kAboveTheTop);
          for (int32_t i = 0; i < 8; ++i) {
            const int64_t column = int64_t(j) + i + (o >= 0 ? o / 2 : (o - 1) / 2);
            const bool odd = (o & 1) != 0;
            // A source outside the row of the plane is no prediction.
            if (column < 0 || column + (odd ? 1 : 0) >= int64_t(planeWidth)) {
              Fail("A block of the raw data predicts from beyond the ends of its row");
            }
            prediction[i] = odd ? (source[column] + source[column + 1] + 1) / 2 : source[column];
          }
        }
        for (uint32_t g = 0; g < 2; ++g) {
          const uint32_t s = uint32_t(lengths[plane][g]);
          for (uint32_t i = 0; i < 4; ++i) {
            const int64_t d = s == 0 ? 0 : bits.GetSigned(s);
            const int64_t value = s == 0 ? k : k + (2 * k + 1) * d;
            out[4 * g + i] = Limit(prediction[4 * g + i] + value, maximum);
          }
        }
      }
      bits.RequireWithin();
      vector = n;
    }
  }

  const uint32_t pitch = Ceil(width, 16);
  std::vector<uint16_t> samples(size_t{pitch} * height);
  const bool straight = ((layout >> 2) & 1) != ((layout >> 3) & 1);
  const uint32_t c0 = straight ? 0 : 1;
  const uint32_t c1 = 1 - c0;
  for (uint32_t i = 0; i < height; i += 2) {
    for (uint32_t j = 0; j < pitch && j / 2 < planeWidth; j += 2) {
      const size_t p = j / 2;
      samples[size_t{i} * pitch + j + c0] = green[size_t{i} * planeWidth + p];
      samples[size_t{i} * pitch + j + c1] = planeA[size_t{i / 2} * planeWidth + p];
      if (i + 1 == height) continue;
      samples[size_t{i + 1} * pitch + j + c1] = green[size_t{i + 1} * planeWidth + p];
      samples[size_t{i + 1} * pitch + j + c0] = planeB[size_t{i / 2} * planeWidth + p];
    }
  }
  PutSamples(host, samples, pitch, image);
}
