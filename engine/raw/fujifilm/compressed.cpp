/*
 * Decodes Fujifilm's compressed sensor data into an image. After a header and a table of sizes
 * come the blocks, strips of up to 768 columns that depend on nothing in each other and so run in
 * parallel. Within a strip the rows come in groups of six: samples are gathered into lines by
 * colour, predicted from their neighbours and, unless only interpolated, corrected by a coded
 * difference. The last two lines of each colour and the coding statistics carry over, so a strip's
 * groups must be decoded in order. Malformed data raise an error.
 */
#include "raw/fujifilm/compressed.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <span>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/range_task.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/bit_reader.h"
#include "raw/band_writer.h"

namespace {

constexpr size_t kHeaderBytes = 16;
constexpr uint32_t kBlockWidth = 768;
constexpr uint32_t kGroupRows = 6;
constexpr uint32_t kMaxSide = 12288;
constexpr uint32_t kMaxBlocks = 16;
constexpr uint32_t kMaxLineGroups = 2048;
constexpr uint32_t kTypeBayer = 0;
constexpr uint32_t kTypeXTrans = 16;
// Contexts run from 0 to 9 * 4 + 4 = 40, as Sample folds the sign away.
constexpr uint32_t kGradientEntries = 41;
constexpr int32_t kHalvingCount = 64;
constexpr uint32_t kMaxCodeParameter = 13;

[[noreturn]] void Refuse(const char* message) { ThrowBadFormat(message); }

struct Header {
  uint32_t fType = 0;
  uint32_t fBits = 0;
  uint32_t fHeight = 0;
  uint32_t fRoundedWidth = 0;
  uint32_t fWidth = 0;
  uint32_t fBlocks = 0;
  uint32_t fLineGroups = 0;

  bool IsXTrans() const { return fType == kTypeXTrans; }
  /// Samples of one colour line of a block.
  uint32_t LineWidth() const { return IsXTrans() ? kBlockWidth * 2 / 3 : kBlockWidth / 2; }
};

uint32_t Big16(std::span<const uint8_t> bytes, size_t at) { return uint32_t(bytes[at]) << 8 | bytes[at + 1]; }

// Demands that the fields agree with one another, since later code sizes its buffers and loops by
// them. A width of 6048 needs a rounded width of 6144 and 8 blocks, and a height of 4038 needs 673
// line groups.
Header ParseHeader(std::span<const uint8_t> data) {
  if (data.size() < kHeaderBytes || data[0] != 'I' || data[1] != 'S') Refuse("Not Fujifilm compressed data");
  Header header{.fType = data[3],
                .fBits = data[4],
                .fHeight = Big16(data, 5),
                .fRoundedWidth = Big16(data, 7),
                .fWidth = Big16(data, 9),
                .fBlocks = data[13],
                .fLineGroups = Big16(data, 14)};
  const uint32_t blockWidth = Big16(data, 11);
  const bool valid =
      data[2] == 1 && (header.fType == kTypeBayer || header.fType == kTypeXTrans) &&
      (header.fBits == 12 || header.fBits == 14) && header.fHeight >= kGroupRows && header.fHeight <= kMaxSide &&
      header.fHeight % kGroupRows == 0 && header.fRoundedWidth >= kBlockWidth && header.fRoundedWidth <= kMaxSide &&
      header.fRoundedWidth % kBlockWidth == 0 && header.fWidth >= kBlockWidth && header.fWidth <= kMaxSide &&
      header.fWidth % 24 == 0 && header.fRoundedWidth >= header.fWidth &&
      header.fRoundedWidth - header.fWidth < kBlockWidth && blockWidth == kBlockWidth && header.fBlocks >= 1 &&
      header.fBlocks <= kMaxBlocks && header.fBlocks == header.fRoundedWidth / kBlockWidth && header.fLineGroups >= 1 &&
      header.fLineGroups <= kMaxLineGroups && header.fLineGroups == header.fHeight / kGroupRows;
  if (!valid) Refuse("Bad Fujifilm compressed header");
  return header;
}

/// Quantised differences, -4 to 4.
int32_t Quantised(int32_t d) {
  // The steps are symmetric about zero, as Sample relies on: 17 and -17 give 1 and -1, 18 and -18
  // give 2 and -2.
  if (d <= -276) return -4;
  if (d <= -67) return -3;
  if (d <= -18) return -2;
  if (d < 0) return -1;
  if (d == 0) return 0;
  if (d < 18) return 1;
  if (d < 67) return 2;
  if (d < 276) return 3;
  return 4;
}

// The running sum of the differences' sizes and their number; the ratio sets how many low bits the
// next code has.
struct Gradient {
  int32_t fSum;
  int32_t fCount;
};

/// One colour's lines; line 0 and 1 are the last two of the previous group.
enum Colour : uint32_t { kRed, kGreen, kBlue };
// Two lines of history and then the new ones: six for green, one a row, and three each for red and
// blue, one for two rows.
constexpr std::array<uint32_t, 3> kLinesOf = {5, 8, 5};
constexpr std::array<uint32_t, 3> kFirstLine = {0, 5, 13};
constexpr uint32_t kLineCount = 18;

/// How the even samples of a line are had: all decoded, all interpolated, or decoded only at position mod 4 = 0
/// or = 2.
enum class Evens { kDecoded, kInterpolated, kDecodedAt0, kDecodedAt2 };

struct Pair {
  uint32_t fGradientSet;
  Colour fFirstColour;
  uint32_t fFirstLine;
  Colour fSecondColour;
  uint32_t fSecondLine;
  Evens fFirstXTrans;
  Evens fSecondXTrans;
};

constexpr std::array<Pair, 6> kPairs = {
    Pair{0, kRed, 2, kGreen, 2, Evens::kInterpolated, Evens::kDecoded},
    Pair{1, kGreen, 3, kBlue, 2, Evens::kDecoded, Evens::kInterpolated},
    Pair{2, kRed, 3, kGreen, 4, Evens::kDecodedAt2, Evens::kInterpolated},
    Pair{0, kGreen, 5, kBlue, 3, Evens::kDecoded, Evens::kDecodedAt0},
    Pair{1, kRed, 4, kGreen, 6, Evens::kDecodedAt0, Evens::kDecoded},
    Pair{2, kGreen, 7, kBlue, 4, Evens::kInterpolated, Evens::kDecodedAt2},
};

constexpr uint8_t kXTransColours[6][6] = {
    {1, 1, 0, 1, 1, 2}, {1, 1, 2, 1, 1, 0}, {2, 0, 1, 0, 2, 1},
    {1, 1, 2, 1, 1, 0}, {1, 1, 0, 1, 1, 2}, {0, 2, 1, 2, 0, 1},
};

bool DecodesEven(Evens evens, uint32_t position) {
  switch (evens) {
    case Evens::kDecoded: return true;
    case Evens::kInterpolated: return false;
    case Evens::kDecodedAt0: return position % 4 == 0;
    case Evens::kDecodedAt2: return position % 4 == 2;
  }
  return true;
}

/// The state of one block's decoding.
class BlockDecoder {
 public:
  // Keeps a reference to the header, which must outlive the decoder. The lines start as zeros, and
  // these are the history from which the first group is predicted.
  BlockDecoder(const Header& header, std::span<const uint8_t> bytes)
      : fHeader(header),
        fWidth(header.LineWidth()),
        fStride(fWidth + 2),
        fMaximum(int32_t(1u << header.fBits) - 1),
        fValues(int32_t(1u << header.fBits)),
        fCodeLimit((header.fBits == 12 ? 48u : 56u) - header.fBits - 1),
        fLines(size_t{kLineCount} * fStride, 0),
        fReader(bytes),
        fBytes(bytes.size()) {
    // One 64th of the range of values, with a count of 1, so a context's first ordinary code has 6
    // low bits at 12 bits a sample and 8 at 14.
    const int32_t start = header.fBits == 12 ? 64 : 256;
    for (auto& set : fGradients) {
      for (auto& table : set) table.fill({start, 1});
    }
  }

  /// Decodes the next line group into `rows`, kGroupRows rows of the block's columns.
  void DecodeGroup(std::span<uint16_t> rows, uint32_t columns) {
    for (const Pair& pair : kPairs) DecodePair(pair);
    WriteRows(rows, columns);
    NextGroup();
  }

  /// Raises kErrorBadFormat unless the groups used the block's bytes to its padding.
  void Finish() const {
    constexpr size_t kPadding = 16;
    // For example, 8003 bits take 1001 bytes, which pad to 1008, and the table must have given
    // exactly that.
    const size_t used = (fReader.BitPosition() + 7) / 8;
    if ((used + kPadding - 1) / kPadding * kPadding != fBytes) Refuse("Fujifilm block of the wrong size");
  }

 private:
  uint16_t* Line(Colour colour, uint32_t line) { return &fLines[size_t{kFirstLine[colour] + line} * fStride]; }

  // Counts the zeros before the next one bit and takes that bit too: 0001 gives 3 and uses up 4
  // bits. A window without a one bit is skipped whole, and the count goes on in the next.
  int32_t CountZeroBits() {
    // Of the bits that Peek gives, only the first 56 are sure to be ready.
    constexpr uint32_t kReady = 56;
    int32_t zeros = 0;
    for (;;) {
      fReader.Refill();
      const uint64_t bits = fReader.Peek() >> (64 - kReady);
      if (fReader.Overrun()) Refuse("Fujifilm compressed data end too soon");
      if (bits != 0) {
        const auto leading = uint32_t(std::countl_zero(bits)) - (64 - kReady);
        fReader.Skip(leading + 1);
        return zeros + int32_t(leading);
      }
      fReader.Skip(kReady);
      zeros += int32_t(kReady);
    }
  }

  uint32_t ReadBits(uint32_t count) {
    const uint32_t value = fReader.Get(count);
    if (fReader.Overrun()) Refuse("Fujifilm compressed data end too soon");
    return value;
  }

  /// The coded difference, with the statistics of `entry` brought up to date.
  int32_t ReadDifference(Gradient& entry) {
    const int32_t zeros = CountZeroBits();
    int32_t code = 0;
    if (zeros < int32_t(fCodeLimit)) {
      uint32_t n = 0;
      // Finds the smallest n for which fCount << n reaches fSum: a sum of 64 with a count of 1
      // gives 6. After 2 zeros, low bits of 5 then make the code 2 * 64 + 5 = 133.
      while ((int64_t{entry.fCount} << n) < entry.fSum) {
        if (++n > kMaxCodeParameter) Refuse("Bad Fujifilm coding parameter");
      }
      code = (zeros << n) + int32_t(ReadBits(n));
    } else {
      // A run of fCodeLimit zeros or more is an escape: the code follows in full width, stored as
      // one less.
      code = int32_t(ReadBits(fHeader.fBits)) + 1;
    }
    if (code < 0 || code >= fValues) Refuse("Bad Fujifilm code");
    // Even codes are the differences from zero up and odd ones the negative: 0, 1, 2, 3 stand for
    // 0, -1, 1, -2, and 133 for -67.
    const int32_t difference = code % 2 == 0 ? code / 2 : -1 - code / 2;
    entry.fSum += std::abs(difference);
    // Halving both roughly keeps the mean while newer samples weigh more, and holds the count
    // between 1 and 64.
    if (entry.fCount == kHalvingCount) {
      entry.fSum /= 2;
      entry.fCount /= 2;
    }
    ++entry.fCount;
    return difference;
  }

  // Values go round at the ends of the range: at 12 bits 4100 becomes 4 and -5 becomes 4091. One
  // step is enough, since a difference is at most half the range.
  uint16_t Wrapped(int32_t value) const {
    if (value < 0) value += fValues;
    if (value > fMaximum) value -= fValues;
    return value < 0 ? 0 : uint16_t(std::min(value, fMaximum));
  }

  /// Four times the prediction of an even sample from the line above (b, c, d) and the one above that (f).
  static int32_t EvenPrediction(int32_t b, int32_t c, int32_t d, int32_t f) {
    const int32_t cb = std::abs(c - b);
    const int32_t fb = std::abs(f - b);
    const int32_t db = std::abs(d - b);
    // Leaves out the neighbour farthest from b, or f on a tie. With b = 100, c = 160, d = 104 and
    // f = 98 that is c, and 98 + 104 + 200 = 402 gives 100 once divided by 4.
    if (cb > fb && cb > db) return f + d + 2 * b;
    if (db > fb && db > cb) return f + c + 2 * b;
    return d + c + 2 * b;
  }

  // An even sample is predicted from the two lines above alone, an odd one also from both even
  // neighbours in its own line, which must be there already. The index is one more than the
  // position because a margin sample stands at each end of a line.
  void Sample(uint16_t* line, uint32_t position, bool even, bool decoded, uint32_t set) {
    const uint16_t* above = line - fStride;
    const uint16_t* twoAbove = above - fStride;
    const size_t i = position + 1;
    const int32_t b = above[i];
    const int32_t c = above[i - 1];
    const int32_t d = above[i + 1];
    if (even) {
      const int32_t f = twoAbove[i];
      const int32_t predicted = EvenPrediction(b, c, d, f) / 4;
      // An interpolated sample takes no bits and leaves the statistics alone.
      if (!decoded) {
        line[i] = uint16_t(predicted);
        return;
      }
      // Mirrored contexts share an entry: -13 uses entry 13 and subtracts the difference that 13
      // would add.
      const int32_t s = 9 * Quantised(b - f) + Quantised(c - b);
      const int32_t difference = ReadDifference(fGradients[set][0][size_t(std::abs(s))]);
      line[i] = Wrapped(s >= 0 ? predicted + difference : predicted - difference);
      return;
    }
    const int32_t a = line[i - 1];
    const int32_t g = line[i + 1];
    const int32_t s = 9 * Quantised(b - c) + Quantised(c - a);
    // Where b lies above or below both its neighbours, the line above gets half the weight;
    // elsewhere the two evens are averaged.
    const bool peak = (b > c && b > d) || (b < c && b < d);
    const int32_t predicted = peak ? (g + 2 * b + a) / 4 : (a + g) / 2;
    const int32_t difference = ReadDifference(fGradients[set][1][size_t(std::abs(s))]);
    line[i] = Wrapped(s >= 0 ? predicted + difference : predicted - difference);
  }

  // Both lines draw on the same bits and the same statistics, so the first must stay before the
  // second.
  void Step(const Pair& pair, uint32_t position) {
    const bool even = position % 2 == 0;
    const bool xtrans = fHeader.IsXTrans();
    const bool first = !even || !xtrans || DecodesEven(pair.fFirstXTrans, position);
    const bool second = !even || !xtrans || DecodesEven(pair.fSecondXTrans, position);
    Sample(Line(pair.fFirstColour, pair.fFirstLine), position, even, first, pair.fGradientSet);
    Sample(Line(pair.fSecondColour, pair.fSecondLine), position, even, second, pair.fGradientSet);
  }

  void DecodePair(const Pair& pair) {
    // The evens run four ahead: 0, 2, 4, 6, then 8, 1, 10, 3 and so on, and at the end the four
    // odds left over. An odd sample so finds the even one on its right decoded, and the bits are
    // read in just this order.
    constexpr uint32_t kLeadingEvens = 4;
    const uint32_t halves = fWidth / 2;
    for (uint32_t k = 0; k < kLeadingEvens; ++k) Step(pair, 2 * k);
    for (uint32_t k = kLeadingEvens; k < halves; ++k) {
      Step(pair, 2 * k);
      Step(pair, 2 * (k - kLeadingEvens) + 1);
    }
    for (uint32_t k = halves - kLeadingEvens; k < halves; ++k) Step(pair, 2 * k + 1);
    // Needed before the next line of the colour: that line reads the margins of this one, and its
    // last odd sample reads its own right margin.
    ExtendEdges(pair.fFirstColour);
    ExtendEdges(pair.fSecondColour);
  }

  /// Lines 2 on take their edge samples from the ends of the line above.
  void ExtendEdges(Colour colour) {
    for (uint32_t line = 2; line < kLinesOf[colour]; ++line) {
      uint16_t* samples = Line(colour, line);
      const uint16_t* above = samples - fStride;
      samples[0] = above[1];
      samples[fWidth + 1] = above[fWidth];
    }
  }

  void WriteRows(std::span<uint16_t> rows, uint32_t columns) {
    for (uint32_t row = 0; row < kGroupRows; ++row) {
      // The + 1 steps over the left margin. Lines are decoded at full width even in a narrower
      // last block, of which only the first `columns` are written.
      const uint16_t* red = Line(kRed, 2 + row / 2) + 1;
      const uint16_t* green = Line(kGreen, 2 + row) + 1;
      const uint16_t* blue = Line(kBlue, 2 + row / 2) + 1;
      uint16_t* out = &rows[size_t{row} * columns];
      for (uint32_t col = 0; col < columns; ++col) {
        uint32_t colour = 0;
        uint32_t position = 0;
        if (fHeader.IsXTrans()) {
          // Blocks begin at multiples of 768, which 6 divides, so the pattern needs no offset for
          // the block.
          colour = kXTransColours[row][col % 6];
          // Three columns share two positions: columns 0 to 5 map to 0, 1, 1, 2, 3, 3. The two
          // that fall on one position differ in colour in every row of the pattern, so they read
          // different lines.
          position = 2 * (col / 3) + (col % 3 == 0 ? 0 : 1);
        } else {
          colour = row % 2 == 0 ? (col % 2 == 0 ? kRed : kGreen) : (col % 2 == 0 ? kGreen : kBlue);
          position = col / 2;
        }
        out[col] = colour == kRed ? red[position] : colour == kGreen ? green[position] : blue[position];
      }
    }
  }

  void NextGroup() {
    const auto copy = [&](Colour colour, uint32_t from, uint32_t to) {
      std::copy_n(Line(colour, from), fStride, Line(colour, to));
    };
    copy(kRed, 3, 0);
    copy(kRed, 4, 1);
    copy(kGreen, 6, 0);
    copy(kGreen, 7, 1);
    copy(kBlue, 3, 0);
    copy(kBlue, 4, 1);
    for (const Colour colour : {kRed, kGreen, kBlue}) {
      for (uint32_t line = 2; line < kLinesOf[colour]; ++line) std::fill_n(Line(colour, line), fStride, 0);
      uint16_t* first = Line(colour, 2);
      const uint16_t* above = first - fStride;
      first[0] = above[1];
      first[fWidth + 1] = above[fWidth];
    }
  }

  /// The block ends on a byte, padded to 16 bytes, and must be as long as the table says.
  const Header& fHeader;
  // Members are initialised in the order of declaration, and fStride and fLines are computed from
  // those above them, so the order matters.
  uint32_t fWidth;
  uint32_t fStride;
  int32_t fMaximum;
  int32_t fValues;
  // Shorter runs of zeros begin an ordinary code: 48 - 12 - 1 = 35 at 12 bits, 56 - 14 - 1 = 41 at
  // 14.
  uint32_t fCodeLimit;
  std::vector<uint16_t> fLines;
  std::array<std::array<std::array<Gradient, kGradientEntries>, 2>, 3> fGradients{};
  BitReader fReader;
  size_t fBytes;
};

/// Where each block's bytes lie within the data.
std::vector<std::span<const uint8_t>> BlockSpans(const Header& header, std::span<const uint8_t> data) {
  // Four bytes a block, padded to 16: 9 blocks take 36 bytes, rounded up to 48, and the first
  // block then begins at 64.
  const size_t table = (size_t{header.fBlocks} * 4 + 15) / 16 * 16;
  if (data.size() < kHeaderBytes + table) Refuse("Fujifilm block table cut short");
  std::vector<std::span<const uint8_t>> blocks;
  size_t start = kHeaderBytes + table;
  for (uint32_t k = 0; k < header.fBlocks; ++k) {
    const size_t at = kHeaderBytes + size_t{k} * 4;
    const uint64_t size = uint64_t{Big16(data, at)} << 16 | Big16(data, at + 2);
    // `start` never passes the end of the data, by the test above and this one, so the subtraction
    // can't wrap.
    if (size > data.size() - start) Refuse("Fujifilm block beyond the data");
    blocks.push_back(data.subspan(start, size));
    start += size;
  }
  return blocks;
}

}  // namespace

bool FujiTMCDecoder::Decode(zv_host& host, std::span<const uint8_t> data, dng_image& image) {
  const Header header = ParseHeader(data);
  // A sound header of another size than the image gives false rather than an error, before any
  // pixel is written.
  if (image.Bounds() != dng_rect::OfSize(int32_t(header.fHeight), int32_t(header.fWidth))) return false;
  const auto blocks = BlockSpans(header, data);

  RunRangeParallel(
      host, {.begin = 0, .end = int32_t(header.fBlocks)}, "FujiTMCDecoder::Decode",
      [&](uint32_t, int32_t begin, int32_t end, dng_abort_sniffer*) {
        std::vector<uint16_t> group(size_t{kGroupRows} * kBlockWidth);
        for (int32_t k = begin; k < end; ++k) {
          const auto left = int32_t(uint32_t(k) * kBlockWidth);
          // A width of 6048 leaves 672 columns for the last of its 8 blocks, which begins at
          // column 5376.
          const auto columns = uint32_t(std::min<int32_t>(int32_t(kBlockWidth), int32_t(header.fWidth) - left));
          BlockDecoder decoder(header, blocks[size_t(k)]);
          // A block is a column of the picture, whose rows come a line group at a time.
          const BandLayout layout{.fArea = dng_rect(0, left, int32_t(header.fHeight), left + int32_t(columns))};
          // Rows must be asked for in order from 0, because the first of each six decodes the
          // group from which all six are copied. The height is a multiple of six, so the last
          // group is whole.
          PutRows(host, image, layout, [&](int32_t row, std::span<uint16_t> samples) {
            const uint32_t inGroup = uint32_t(row) % kGroupRows;
            if (inGroup == 0) decoder.DecodeGroup(group, columns);
            std::copy_n(&group[size_t{inGroup} * columns], columns, samples.begin());
          });
          decoder.Finish();
        }
      });
  return true;
}
