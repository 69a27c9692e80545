/*
 * Encodes a raw frame as vertical blocks of 768 columns, each coded by a fresh BlockEncoder,
 * behind a header and a table of block sizes. A block takes its rows in groups of six: Targets
 * sorts the samples into lines per colour, Sample predicts each from coded neighbours, Code writes
 * the difference, and Next keeps the last two lines of each colour for the following group. Lines
 * and statistics carry on from group to group, so groups must be coded in order.
 */
#include "support/fuji_compressed.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "support/bit_writer.h"

namespace test {

namespace {

constexpr uint32_t kBlockWidth = 768;
constexpr uint32_t kGroupRows = 6;

constexpr uint8_t kXTrans[6][6] = {
    {1, 1, 0, 1, 1, 2}, {1, 1, 2, 1, 1, 0}, {2, 0, 1, 0, 2, 1},
    {1, 1, 2, 1, 1, 0}, {1, 1, 0, 1, 1, 2}, {0, 2, 1, 2, 0, 1},
};

// Puts a gradient into one of nine classes, symmetric about 0. Sample joins two of them as 9 * Q +
// Q, whose size is at most 9 * 4 + 4 = 40, hence the 41 entries of a table.
int32_t Q(int32_t d) {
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

struct Entry {
  int32_t sum;
  int32_t count;
};

class BlockEncoder {
 public:
  // Three X-Trans columns give two positions in a line, 768 / 3 * 2 = 512, and two Bayer columns
  // give one. The stride adds a place at each end for the edges that prediction reads. fLimit
  // makes an escape 56 bits long at 14 bits: 41 zeros, a one and the 14 bits.
  BlockEncoder(const FujiCompressedFrame& frame, uint32_t block)
      : fFrame(frame),
        fBlock(block),
        fWidth(frame.fXTrans ? 512 : 384),
        fStride(fWidth + 2),
        fValues(1 << frame.fBits),
        fLimit((frame.fBits == 12 ? 48 : 56) - int32_t(frame.fBits) - 1),
        fLines(18 * fStride, 0),
        fTargets(18 * fStride, 0) {
    for (auto& set : fStats) {
      for (auto& table : set) table.fill({frame.fBits == 12 ? 64 : 256, 1});
    }
  }

  std::vector<uint8_t> Encode() {
    for (uint32_t group = 0; group < fFrame.fHeight / kGroupRows; ++group) {
      Targets(group);
      // Set, first colour and line, second colour and line, X-Trans even rules (0 coded, 1 none, 2 at 0, 3 at 2).
      constexpr int kPairs[6][7] = {{0, 0, 2, 1, 2, 1, 0}, {1, 1, 3, 2, 2, 0, 1}, {2, 0, 3, 1, 4, 3, 1},
                                    {0, 1, 5, 2, 3, 0, 2}, {1, 0, 4, 1, 6, 2, 0}, {2, 1, 7, 2, 4, 1, 3}};
      for (const auto& pair : kPairs) {
        const auto step = [&](uint32_t x) {
          Sample(pair[1], uint32_t(pair[2]), x, pair[5], uint32_t(pair[0]));
          Sample(pair[3], uint32_t(pair[4]), x, pair[6], uint32_t(pair[0]));
        };
        const uint32_t halves = fWidth / 2;
        // Even positions run ahead, since an odd one is predicted from the even ones on both sides
        // of it. The order is 0, 2, 4, 6, then 8, 1, 10, 3 and so on, until four odd positions
        // close the line.
        for (uint32_t k = 0; k < 4; ++k) step(2 * k);
        for (uint32_t k = 4; k < halves; ++k) {
          step(2 * k);
          step(2 * (k - 4) + 1);
        }
        for (uint32_t k = halves - 4; k < halves; ++k) step(2 * k + 1);
        Edges(pair[1]);
        Edges(pair[3]);
      }
      Next();
    }
    // Whole blocks of 16 bytes.
    fBits.PadTo(128);
    return fBits.Finish();
  }

 private:
  static constexpr std::array<uint32_t, 3> kFirst = {0, 5, 13};
  static constexpr std::array<uint32_t, 3> kCount = {5, 8, 5};

  uint16_t* Line(int colour, uint32_t line) { return &fLines[(kFirst[size_t(colour)] + line) * fStride]; }
  uint16_t Target(int colour, uint32_t line, uint32_t x) {
    return fTargets[(kFirst[size_t(colour)] + line) * fStride + x + 1];
  }

  void Targets(uint32_t group) {
    for (uint32_t row = 0; row < kGroupRows; ++row) {
      for (uint32_t col = 0; col < kBlockWidth; ++col) {
        const uint32_t x = fBlock * kBlockWidth + col;
        const uint32_t y = group * kGroupRows + row;
        const uint16_t value = x < fFrame.fWidth ? fFrame.fSamples[size_t{y} * fFrame.fWidth + x] : 0;
        int colour = 0;
        uint32_t position = 0;
        if (fFrame.fXTrans) {
          colour = kXTrans[row][col % 6];
          // In row 0, columns 0 and 1 are colour 1 at positions 0 and 1, and column 2 is colour 0
          // at position 1 of its own line.
          position = 2 * (col / 3) + (col % 3 == 0 ? 0 : 1);
        } else {
          colour = row % 2 == 0 ? (col % 2 == 0 ? 0 : 1) : (col % 2 == 0 ? 1 : 2);
          position = col / 2;
        }
        const uint32_t line = colour == 1 ? 2 + row : 2 + row / 2;
        fTargets[(kFirst[size_t(colour)] + line) * fStride + position + 1] = value;
      }
    }
  }

  // Wraps the difference into the sample range, folds its sign into the lowest bit (0, -1, 1
  // become 0, 1, 2) and splits the result at n, the least shift at which count << n reaches sum. A
  // fresh 14-bit entry holds 256 and 1, so n is 8: a difference of 300 becomes 600, written as two
  // zeros, a one and 88 in 8 bits.
  void Code(Entry& entry, int32_t difference) {
    while (difference < -fValues / 2) difference += fValues;
    while (difference >= fValues / 2) difference -= fValues;
    const int32_t code = difference >= 0 ? 2 * difference : -2 * difference - 1;
    uint32_t n = 0;
    while ((entry.count << n) < entry.sum) ++n;
    const int32_t zeros = code >> n;
    if (zeros < fLimit) {
      fBits.Put(0, uint32_t(zeros));
      fBits.Put(1, 1);
      fBits.Put(uint32_t(code) & ((1u << n) - 1), n);
    } else {
      fBits.Put(0, uint32_t(fLimit));
      fBits.Put(1, 1);
      fBits.Put(uint32_t(code - 1), fFrame.fBits);
    }
    entry.sum += std::abs(difference);
    // Halving both lets recent differences weigh more and keeps count between 1 and 64.
    if (entry.count == 64) {
      entry.sum /= 2;
      entry.count /= 2;
    }
    ++entry.count;
  }

  void Sample(int colour, uint32_t line, uint32_t x, int rule, uint32_t set) {
    uint16_t* samples = Line(colour, line);
    const uint16_t* above = samples - fStride;
    const uint16_t* twoAbove = above - fStride;
    const size_t i = x + 1;
    const int32_t b = above[i];
    const int32_t c = above[i - 1];
    const int32_t d = above[i + 1];
    const int32_t target = Target(colour, line, x);
    if (x % 2 == 0) {
      const int32_t f = twoAbove[i];
      const int32_t cb = std::abs(c - b);
      const int32_t fb = std::abs(f - b);
      const int32_t db = std::abs(d - b);
      // Leaves out whichever of c, d and f lies farthest from b, which counts double; on a tie for
      // farthest, f goes.
      const int32_t p = ((cb > fb && cb > db)   ? f + d + 2 * b
                         : (db > fb && db > cb) ? f + c + 2 * b
                                                : d + c + 2 * b) /
                        4;
      const bool coded = !fFrame.fXTrans || rule == 0 || (rule == 2 && x % 4 == 0) || (rule == 3 && x % 4 == 2);
      if (!coded) {
        // The sensor has no sample here, so no bits are written; the prediction stays in the line
        // for later samples to read.
        samples[i] = uint16_t(p);
        return;
      }
      const int32_t s = 9 * Q(b - f) + Q(c - b);
      Code(fStats[set][0][size_t(std::abs(s))], s >= 0 ? target - p : p - target);
    } else {
      const int32_t a = samples[i - 1];
      const int32_t g = samples[i + 1];
      const int32_t s = 9 * Q(b - c) + Q(c - a);
      const int32_t p = ((b > c && b > d) || (b < c && b < d)) ? (g + 2 * b + a) / 4 : (a + g) / 2;
      Code(fStats[set][1][size_t(std::abs(s))], s >= 0 ? target - p : p - target);
    }
    samples[i] = uint16_t(target);
  }

  // Fills the place beyond each end from the line above: the left takes its first sample, the
  // right its last. It must run between two lines of a colour, because coding the second reads
  // these places.
  void Edges(int colour) {
    for (uint32_t line = 2; line < kCount[size_t(colour)]; ++line) {
      uint16_t* samples = Line(colour, line);
      const uint16_t* above = samples - fStride;
      samples[0] = above[1];
      samples[fWidth + 1] = above[fWidth];
    }
  }

  void Next() {
    const auto copy = [&](int colour, uint32_t from, uint32_t to) {
      std::copy_n(Line(colour, from), fStride, Line(colour, to));
    };
    copy(0, 3, 0);
    copy(0, 4, 1);
    copy(1, 6, 0);
    copy(1, 7, 1);
    copy(2, 3, 0);
    copy(2, 4, 1);
    for (int colour = 0; colour < 3; ++colour) {
      for (uint32_t line = 2; line < kCount[size_t(colour)]; ++line) std::fill_n(Line(colour, line), fStride, 0);
      uint16_t* first = Line(colour, 2);
      const uint16_t* above = first - fStride;
      first[0] = above[1];
      first[fWidth + 1] = above[fWidth];
    }
  }

  const FujiCompressedFrame& fFrame;
  uint32_t fBlock;
  uint32_t fWidth;
  uint32_t fStride;
  int32_t fValues;
  int32_t fLimit;
  std::vector<uint16_t> fLines;
  std::vector<uint16_t> fTargets;
  std::array<std::array<std::array<Entry, 41>, 2>, 3> fStats{};
  BitWriter fBits;
};

void Put16(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.push_back(uint8_t(value >> 8));
  bytes.push_back(uint8_t(value));
}

}  // namespace

std::vector<uint8_t> EncodeFujiCompressed(const FujiCompressedFrame& frame) {
  const uint32_t blocks = (frame.fWidth + kBlockWidth - 1) / kBlockWidth;
  std::vector<uint8_t> data = {'I', 'S', 1, uint8_t(frame.fXTrans ? 16 : 0), uint8_t(frame.fBits)};
  Put16(data, frame.fHeight);
  Put16(data, blocks * kBlockWidth);
  Put16(data, frame.fWidth);
  Put16(data, kBlockWidth);
  data.push_back(uint8_t(blocks));
  Put16(data, frame.fHeight / kGroupRows);
  std::vector<std::vector<uint8_t>> coded;
  for (uint32_t block = 0; block < blocks; ++block) coded.push_back(BlockEncoder(frame, block).Encode());
  for (const auto& block : coded) {
    // Sizes are 32 bits, high half first. With two blocks, 16 bytes of header and 8 of table make
    // 24, padded to 32 before the first block.
    Put16(data, uint32_t(block.size() >> 16));
    Put16(data, uint32_t(block.size() & 0xFFFF));
  }
  data.resize((data.size() + 15) / 16 * 16, 0);
  for (const auto& block : coded) data.insert(data.end(), block.begin(), block.end());
  return data;
}

}  // namespace test
