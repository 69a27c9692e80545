/*
 * Builds Canon raw test input in two stages that meet in a CrxStream. EncodeCrx cuts the planes
 * into tiles, splits each tile into wavelet bands, has a BandEncoder turn each band into bits, and
 * gathers size records and coded data apart so that the records can go first. WriteCR3 then copies
 * the stream's header fields into a CMP1 box and wraps the bytes in boxes whose tracks point into
 * the mdat. Adaptive state lives in one BandEncoder per band, so bands do not influence each
 * other, but the lines of one must be fed from top to bottom.
 */
#include "support/crx_files.h"

#include <algorithm>
#include <array>
#include <string>

#include "raw/canon/crx/lines.h"
#include "support/bit_writer.h"
#include "support/tiff_builder.h"

namespace test {
namespace {

// Base-2 logarithms of the run steps, indexed by fS: states 0 to 3 step by 1, states 4 to 7 by 2,
// state 31 by 32768.
constexpr uint8_t kJ[32] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,  2,  3,  3,  3,  3,
                            4, 4, 5, 5, 6, 6, 7, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// An ordinary symbol has at most 40 zeros before its one, so 41 zeros can only announce a code
// written out in full.
constexpr uint32_t kEscapeZeros = 41;
constexpr uint32_t kUnitQuantiser = 4;  ///< A step of 1.

// Folds signed values into unsigned codes with small magnitudes first: 0, -1, 1, -2 become 0, 1,
// 2, 3. Adding 1 before negating keeps the lowest int32_t from overflowing.
uint32_t Unzigzag(int32_t v) { return v >= 0 ? 2 * uint32_t(v) : 2 * uint32_t(-(v + 1)) + 1; }

// Median prediction from the left (a), above (b) and above-left (c) values. With a = 10 and b =
// 20, c = 25 gives 10, c = 5 gives 20 and c = 12 gives 18.
int32_t Predict(int32_t a, int32_t b, int32_t c) {
  if (c >= std::max(a, b)) return std::min(a, b);
  if (c <= std::min(a, b)) return std::max(a, b);
  return a + b - c;
}

/// Writes one band's lines as its decoder reads them, keeping the same adaptive state.
class BandEncoder {
 public:
  // Each of the two buffered lines has a margin cell at both ends, so that c[-1] and c[fWidth] are
  // valid to write.
  BandEncoder(uint32_t width, bool lineAbove)
      : fWidth(int32_t(width)), fLineAbove(lineAbove), fLines(2 * (width + 2)), fColumnK(width) {}

  void Line(const int32_t* values) {
    const size_t stride = size_t(fWidth) + 2;
    const bool odd = (fLine & 1) != 0;
    int32_t* p = fLines.data() + (odd ? stride : 0) + 1;
    int32_t* c = fLines.data() + (odd ? 0 : stride) + 1;
    std::copy_n(values, fWidth, c);
    if (fLine == 0) {
      // Only the first line starts from zero; later ones go on with the parameter and run state
      // that the line above left behind.
      fK = fS = 0;
      fLineAbove ? FirstAbove(c) : FirstColumns(c);
    } else {
      fLineAbove ? LaterAbove(c, p) : LaterColumns(c, p);
    }
    ++fLine;
  }
  Bytes Take() { return fBits.Finish(); }

 private:
  // A Golomb-Rice code: the quotient as zeros closed by a one, then the low fK bits. With fK = 2,
  // code 13 becomes three zeros, a one and the bits 01.
  void Symbol(uint32_t code) {
    const uint32_t high = code >> fK;
    // The escape ignores fK and has room for 21 bits, so a code must stay below 2097152 to survive
    // it.
    if (high >= kEscapeZeros) {
      fBits.Put(0, kEscapeZeros);
      fBits.Put(1, 1);
      fBits.Put(code, 21);
      return;
    }
    fBits.Put(0, high);
    fBits.Put(1, 1);
    fBits.Put(code & ((1u << fK) - 1), uint32_t(fK));
  }
  // Called after Symbol, because a decoder can derive the next parameter only from a code it has
  // already read.
  void Adapt(uint32_t x) { fK = std::min(xlase::NextK(fK, x), 15); }

  /// The run-or-not bit and a run of `run` positions of the `left` that remain.
  void Run(int32_t run, int32_t left) {
    if (run == 0) {
      fBits.Put(0, 1);
      return;
    }
    fBits.Put(1, 1);
    // The opening bit already stands for one position. A run of 5 with 10 left, from state 0,
    // takes four steps of 1 and reaches state 4; a zero and one remainder bit of 0 then end it,
    // and the state falls back to 3.
    int32_t current = 1;
    for (;;) {
      const int32_t step = 1 << kJ[fS];
      // A run to the end of the line closes with a single one even if the step overshoots, as the
      // decoder knows how many positions are left. The state rises only when the step lands
      // exactly on the end.
      if (run == left && current + step >= left) {
        fBits.Put(1, 1);
        if (current + step == left && fS < 31) ++fS;
        return;
      }
      if (current + step <= run) {
        fBits.Put(1, 1);
        current += step;
        if (fS < 31) ++fS;
        continue;
      }
      // The remainder is smaller than the step and so fits in kJ[fS] bits, which is no bits at all
      // for a step of 1. The state may drop only afterwards, since it sets that width.
      fBits.Put(0, 1);
      fBits.Put(uint32_t(run - current), kJ[fS]);
      if (fS > 0) --fS;
      return;
    }
  }

  // The limit stops the scan before the margin cell, whose content could otherwise lengthen the
  // run.
  int32_t RunOf(const int32_t* c, int32_t j, int32_t value, int32_t limit) const {
    int32_t run = 0;
    while (run < limit && c[j + run] == value) ++run;
    return run;
  }

  void FirstAbove(int32_t* c) {
    c[-1] = 0;
    int32_t j = 0;
    int32_t m = fWidth;
    while (m > 1) {
      if (c[j - 1] != 0) {
        const uint32_t code = Unzigzag(c[j] - c[j - 1]);
        Symbol(code);
        Adapt(code);
      } else {
        const int32_t run = RunOf(c, j, c[j - 1], m);
        Run(run, m);
        j += run;
        m -= run;
        // The run took the rest of the line, so no value follows that would end it.
        if (m == 0) break;
        const uint32_t code = Unzigzag(c[j]);
        Symbol(code);
        Adapt(code);
      }
      ++j;
      --m;
    }
    // The last column opens no run, as the loop wants at least two positions left.
    if (m == 1) {
      const uint32_t code = Unzigzag(c[j] - c[j - 1]);
      Symbol(code);
      Adapt(code);
    }
    c[fWidth] = c[fWidth - 1] + 1;
  }

  void LaterAbove(int32_t* c, int32_t* p) {
    // With the margin equal to the value above, Predict returns p[0] for the first column whatever
    // p[-1] holds.
    c[-1] = p[0];
    int32_t j = 0;
    int32_t m = fWidth;
    // Mixes the code with the step between the two values above, so that an edge there raises the
    // parameter too: code 6 under the values 10 and 13 gives (6 + 6) / 2 = 6. It reads j at the
    // time of the call and needs a column to the right.
    const auto gradient = [&](uint32_t code) { return (code + 2 * uint32_t(std::abs(p[j + 1] - p[j]))) >> 1; };
    bool finished = false;
    while (m > 1) {
      // A run is possible only where the left, above and above-right values agree. The decoder has
      // all three by then, so the choice of mode costs no bit.
      if (p[j] != c[j - 1] || c[j - 1] != p[j + 1]) {
        const uint32_t code = Unzigzag(c[j] - Predict(c[j - 1], p[j], p[j - 1]));
        Symbol(code);
        Adapt(gradient(code));
      } else {
        const int32_t run = RunOf(c, j, c[j - 1], m);
        Run(run, m);
        j += run;
        m -= run;
        if (m == 0) {
          finished = true;
          break;
        }
        // The value that ends a run is coded against the one above it, without Predict.
        const uint32_t code = Unzigzag(c[j] - p[j]);
        Symbol(code);
        // On the last column there is no step to the right to mix in. Since m is still 1 here,
        // `finished` keeps the code after the loop from writing this value a second time.
        if (m == 1) {
          Adapt(code);
          finished = true;
          break;
        }
        Adapt(gradient(code));
      }
      ++j;
      --m;
    }
    if (!finished && m == 1) {
      const uint32_t code = Unzigzag(c[j] - Predict(c[j - 1], p[j], p[j - 1]));
      Symbol(code);
      Adapt(code);
    }
    c[fWidth] = c[fWidth - 1] + 1;
  }

  // Codes the values themselves, not differences, and leaves each column's parameter in fColumnK
  // for the line below.
  void FirstColumns(int32_t* c) {
    c[-1] = 0;
    int32_t* k = fColumnK.data();
    int32_t j = 0;
    int32_t m = fWidth;
    while (m > 1) {
      uint32_t code = 0;
      if (c[j - 1] != 0) {
        code = Unzigzag(c[j]);
      } else {
        const int32_t run = RunOf(c, j, 0, m);
        Run(run, m);
        // Columns inside a run count as parameter 0 when the next line looks at them.
        std::fill(k + j, k + j + run, 0);
        j += run;
        m -= run;
        if (m == 0) break;
        // A run of zeros ends on a value that is not zero, so its code is at least 1 and can be
        // lowered by one: -1 is sent as 0, and 1 as 1.
        code = Unzigzag(c[j]) - 1;
      }
      Symbol(code);
      Adapt(code);
      k[j] = fK;
      ++j;
      --m;
    }
    if (m == 1) {
      const uint32_t code = Unzigzag(c[j]);
      Symbol(code);
      Adapt(code);
      k[j] = fK;
    }
    c[fWidth] = 0;
  }

  // As in FirstColumns the values are coded unpredicted, but the line above now decides where runs
  // may start and how far the parameter may rise.
  void LaterColumns(int32_t* c, const int32_t* p) {
    c[-1] = 0;
    int32_t* k = fColumnK.data();
    const int32_t last = fWidth - 1;
    int32_t j = 0;
    for (; j < last; ++j) {
      uint32_t code = 0;
      if (p[j + 1] != 0 || c[j - 1] != 0 || p[j] != 0) {
        code = Unzigzag(c[j]);
        Symbol(code);
      } else {
        const int32_t run = RunOf(c, j, 0, fWidth - j);
        Run(run, fWidth - j);
        std::fill(k + j, k + j + run, 0);
        j += run;
        // The run covered the last column as well: nothing is left to code, and fK passes
        // unchanged to the next line.
        if (j > last) return;
        code = Unzigzag(c[j]) - 1;
        Symbol(code);
        if (j == last) {
          Adapt(code);
          k[j] = fK;
          return;
        }
      }
      const int32_t n = xlase::NextK(fK, code);
      // k[j + 1] still holds the parameter from the line above, as only columns up to j have been
      // rewritten. If it exceeds n by more than one, the new parameter becomes n + 1: with n = 3,
      // a neighbour of 5 gives 4 but a neighbour of 4 leaves 3.
      fK = k[j + 1] > n + 1 ? n + 1 : std::min(n, 15);
      k[j] = fK;
    }
    if (j == last) {
      const uint32_t code = Unzigzag(c[j]);
      Symbol(code);
      Adapt(code);
      k[j] = fK;
    }
  }

  int32_t fWidth;
  bool fLineAbove;
  std::vector<int32_t> fLines;
  std::vector<int32_t> fColumnK;
  int32_t fLine = 0;
  int32_t fK = 0;
  int32_t fS = 0;
  BitWriter fBits;
};

/// A band of samples, row by row.
struct Band {
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  std::vector<int32_t> fValues;
  int32_t& At(uint32_t row, uint32_t column) { return fValues[size_t(row) * fWidth + column]; }
};

/// The reversible 5/3 analysis of `n` values `stride` apart, with the signal mirrored at both ends.
void Analyse(const int32_t* x, size_t stride, uint32_t n, std::vector<int32_t>& low, std::vector<int32_t>& high) {
  // An odd count gives its extra value to the low band: 5 values make 3 low and 2 high.
  low.assign((n + 1) / 2, 0);
  high.assign(n / 2, 0);
  const auto at = [&](int64_t i) { return x[size_t(i) * stride]; };
  for (uint32_t i = 0; i < high.size(); ++i) {
    // Past the end the signal mirrors, so the last odd sample of an even count is predicted from
    // its left neighbour alone.
    const int64_t right = 2 * i + 2 < n ? at(2 * i + 2) : at(2 * i);
    high[i] = at(2 * i + 1) - int32_t((at(2 * i) + right) >> 1);
  }
  for (uint32_t i = 0; i < low.size(); ++i) {
    // A single value has no high band to update from and passes through unchanged.
    if (high.empty()) {
      low[i] = at(2 * i);
      continue;
    }
    const int64_t before = i > 0 ? high[i - 1] : high[0];
    const int64_t after = i < high.size() ? high[i] : high[i - 1];
    // The shift rounds down for negative sums too, which an exact inverse has to repeat. The
    // values 10, 14, 12, 20 give the high band 3, 8 and the low band 12, 15.
    low[i] = at(2 * i) + int32_t((before + after + 2) >> 2);
  }
}

/// One level of the pyramid: the low-pass band of `image` replaces it, and the three others are returned in the
/// order of their band numbers.
std::array<Band, 3> Decompose(Band& image) {
  const uint32_t w = image.fWidth;
  const uint32_t h = image.fHeight;
  const uint32_t lowH = (h + 1) / 2;
  Band lowRows{w, lowH, std::vector<int32_t>(size_t(w) * lowH)};
  Band highRows{w, h / 2, std::vector<int32_t>(size_t(w) * (h / 2))};
  std::vector<int32_t> low;
  std::vector<int32_t> high;
  // Columns are filtered before rows. Rounding makes the order matter, so an exact inverse undoes
  // the rows first.
  for (uint32_t x = 0; x < w; ++x) {
    Analyse(image.fValues.data() + x, w, h, low, high);
    for (uint32_t y = 0; y < low.size(); ++y) lowRows.At(y, x) = low[y];
    for (uint32_t y = 0; y < high.size(); ++y) highRows.At(y, x) = high[y];
  }
  const uint32_t lowW = (w + 1) / 2;
  Band ll{lowW, lowH, std::vector<int32_t>(size_t(lowW) * lowH)};
  // In order: high across and low down, low across and high down, high both ways.
  std::array<Band, 3> detail = {Band{w / 2, lowH, std::vector<int32_t>(size_t(w / 2) * lowH)},
                                Band{lowW, h / 2, std::vector<int32_t>(size_t(lowW) * (h / 2))},
                                Band{w / 2, h / 2, std::vector<int32_t>(size_t(w / 2) * (h / 2))}};
  for (Band* rows : {&lowRows, &highRows}) {
    const bool isLow = rows == &lowRows;
    for (uint32_t y = 0; y < rows->fHeight; ++y) {
      Analyse(rows->fValues.data() + size_t(y) * w, 1, w, low, high);
      Band& lowBand = isLow ? ll : detail[1];
      Band& highBand = isLow ? detail[0] : detail[2];
      std::copy(low.begin(), low.end(), lowBand.fValues.begin() + ptrdiff_t(y) * lowBand.fWidth);
      std::copy(high.begin(), high.end(), highBand.fValues.begin() + ptrdiff_t(y) * highBand.fWidth);
    }
  }
  image = std::move(ll);
  return detail;
}

// The extra coefficients toward a neighbour, by levels, side mod 8 and level (finest first), as pairs of the high
// and the low band's.
constexpr uint8_t kEdges[3][8][3][2] = {
    {{{1, 1}}, {{1, 0}}, {{1, 1}}, {{1, 0}}, {{1, 1}}, {{1, 0}}, {{1, 1}}, {{1, 0}}},
    {{{1, 1}, {1, 1}},
     {{1, 0}, {1, 0}},
     {{1, 2}, {2, 1}},
     {{1, 1}, {1, 1}},
     {{1, 1}, {1, 1}},
     {{1, 0}, {1, 0}},
     {{1, 2}, {2, 1}},
     {{1, 1}, {1, 1}}},
    {{{1, 1}, {1, 1}, {1, 1}},
     {{1, 0}, {1, 0}, {1, 0}},
     {{1, 2}, {2, 2}, {2, 1}},
     {{1, 1}, {1, 2}, {2, 1}},
     {{1, 1}, {1, 2}, {2, 1}},
     {{1, 0}, {1, 1}, {1, 1}},
     {{1, 2}, {2, 1}, {1, 1}},
     {{1, 1}, {1, 1}, {1, 1}}},
};

/// Where a tile's share of one band of the whole plane lies along one side.
struct Span {
  uint32_t fStart, fCount;
};

/// The tile's spans, low then high, at level `k` (finest first), for a side of `side` at `origin` with neighbours
/// before and after it.
std::array<Span, 2> Spans(uint32_t levels, uint32_t k, uint32_t origin, uint32_t side, bool before, bool after) {
  uint32_t n = side;
  // The low band of each level rounds up, and the next level splits that band again: a side of 13
  // gives 7, 4 and 2.
  for (uint32_t i = 0; i <= k; ++i) n = (n + 1) / 2;
  uint32_t highCount = side;
  for (uint32_t i = 0; i < k; ++i) highCount = (highCount + 1) / 2;
  highCount /= 2;
  // Only a side with a neighbour after it gets the extra coefficients. `levels` must be 1 to 3,
  // the range of the table.
  const uint32_t a = after ? kEdges[levels - 1][side % 8][k][0] : 0;
  const uint32_t b = after ? kEdges[levels - 1][side % 8][k][1] : 0;
  const uint32_t start = origin >> (k + 1);
  // A neighbour before the tile adds one high coefficient and no low one. At the finest of one
  // level, a side of 32 at origin 32 with neighbours on both sides gives low 16 to 32 and high 15
  // to 32.
  return {Span{start, n + b}, Span{start - (before ? 1 : 0), highCount + a + (before ? 1 : 0)}};
}

// Both spans must lie within `whole`; the indices are not checked.
Band Cut(const Band& whole, Span columns, Span rows) {
  Band band{columns.fCount, rows.fCount, std::vector<int32_t>(size_t(columns.fCount) * rows.fCount)};
  for (uint32_t y = 0; y < rows.fCount; ++y) {
    for (uint32_t x = 0; x < columns.fCount; ++x) {
      band.At(y, x) = whole.fValues[size_t(rows.fStart + y) * whole.fWidth + columns.fStart + x];
    }
  }
  return band;
}

// A fresh encoder for each band starts it with cleared state and its own bytes.
Bytes EncodeBand(Band& band, bool lineAbove) {
  BandEncoder encoder(band.fWidth, lineAbove);
  for (uint32_t y = 0; y < band.fHeight; ++y) encoder.Line(band.fValues.data() + size_t(y) * band.fWidth);
  return encoder.Take();
}

// Big-endian, as are the stream's records and the boxes; bits above the sixteenth are dropped.
void Put16(Bytes& out, uint32_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
void Put32(Bytes& out, uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

/// A box of the ISO base media format around `contents`.
Bytes Box(const char* type, const Bytes& contents) {
  Bytes box;
  // The size counts its own four bytes and the four of the type, so an empty box says 8.
  Put32(box, uint32_t(contents.size() + 8));
  box.insert(box.end(), type, type + 4);
  Append(box, contents);
  return box;
}

}  // namespace

// Each plane must hold pw * ph samples, and there must be layout.fPlanes of them. Tiles run row by
// row, and within a tile the data follows the order of its records: by plane, then by band.
CrxStream EncodeCrx(const CrxLayout& layout, const std::vector<std::vector<int32_t>>& planes) {
  const uint32_t split = layout.fPlanes == 4 ? 2 : 1;
  const uint32_t pw = layout.fWidth / split;
  const uint32_t ph = layout.fHeight / split;
  const uint32_t tw = layout.fTileWidth / split;
  const uint32_t th = layout.fTileHeight / split;
  // Rounded up, so a last tile may be narrower: a plane 100 wide with tiles of 64 has two columns,
  // the second 36 wide.
  const uint32_t columns = (pw + tw - 1) / tw;
  const uint32_t rows = (ph + th - 1) / th;
  const uint32_t bandCount = 3 * layout.fLevels + 1;

  Bytes header;
  Bytes data;
  for (uint32_t t = 0; t < columns * rows; ++t) {
    const uint32_t x0 = t % columns * tw;
    const uint32_t y0 = t / columns * th;
    const uint32_t w = std::min(tw, pw - x0);
    const uint32_t h = std::min(th, ph - y0);
    Bytes tileRecords;
    Bytes tileData;
    for (uint32_t p = 0; p < layout.fPlanes; ++p) {
      Band image{w, h, std::vector<int32_t>(size_t(w) * h)};
      for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) image.At(y, x) = planes[p][size_t(y0 + y) * pw + x0 + x];
      }
      std::vector<Bytes> coded(bandCount);
      // Sharing needs a real neighbour in a flagged direction. Requiring a level also keeps Spans
      // from indexing its table with levels - 1 at zero.
      const bool shared =
          layout.fLevels > 0 && ((layout.fTileColumns && columns > 1) || (layout.fTileRows && rows > 1));
      if (shared) {
        // The tile's share of the bands of the whole plane, with its neighbours' coefficients at its edges.
        const uint32_t column = t % columns;
        const uint32_t row = t / columns;
        const bool left = layout.fTileColumns && column > 0;
        const bool right = layout.fTileColumns && column + 1 < columns;
        const bool above = layout.fTileRows && row > 0;
        const bool below = layout.fTileRows && row + 1 < rows;
        // Whole rows where the tiles share columns, whole columns where they share rows.
        const bool acrossAll = layout.fTileColumns && columns > 1;
        const bool downAll = layout.fTileRows && rows > 1;
        // In a direction that is not shared the region is just the tile, so its origin there
        // becomes 0 and Spans sees no neighbours.
        const uint32_t rx = acrossAll ? 0 : x0;
        const uint32_t ry = downAll ? 0 : y0;
        Band whole{acrossAll ? pw : w, downAll ? ph : h, {}};
        whole.fValues.resize(size_t(whole.fWidth) * whole.fHeight);
        for (uint32_t y = 0; y < whole.fHeight; ++y) {
          for (uint32_t x = 0; x < whole.fWidth; ++x) whole.At(y, x) = planes[p][size_t(ry + y) * pw + rx + x];
        }
        // Every tile transforms the whole region anew, then cuts out its part. Each pass leaves
        // the low-pass band in `whole` for the next level.
        for (uint32_t k = 0; k < layout.fLevels; ++k) {
          auto detail = Decompose(whole);
          const auto across = Spans(layout.fLevels, k, x0 - rx, w, left, right);
          const auto down = Spans(layout.fLevels, k, y0 - ry, h, above, below);
          Band hl = Cut(detail[0], across[1], down[0]);
          Band lh = Cut(detail[1], across[0], down[1]);
          Band hh = Cut(detail[2], across[1], down[1]);
          // Level 0 is the finest and takes the highest band numbers: with two levels it fills 4
          // to 6, the next fills 1 to 3, and 0 is left for the low-pass band.
          coded[bandCount - 3 - 3 * k] = EncodeBand(hl, false);
          coded[bandCount - 2 - 3 * k] = EncodeBand(lh, false);
          coded[bandCount - 1 - 3 * k] = EncodeBand(hh, false);
          if (k + 1 == layout.fLevels) {
            Band ll = Cut(whole, across[0], down[0]);
            coded[0] = EncodeBand(ll, layout.fPredictFromLineAbove);
          }
        }
      } else {
        for (uint32_t k = 0; k < layout.fLevels; ++k) {
          auto detail = Decompose(image);
          for (uint32_t i = 0; i < 3; ++i) coded[bandCount - 3 - 3 * k + i] = EncodeBand(detail[i], false);
        }
        // After the loop `image` is the low-pass band, or the untouched tile if there are no
        // levels.
        coded[0] = EncodeBand(image, layout.fPredictFromLineAbove);
      }
      uint32_t planeSize = 0;
      for (const Bytes& band : coded) planeSize += uint32_t(band.size());
      Put16(tileRecords, 0xFF02);
      Put16(tileRecords, 0);
      Put32(tileRecords, planeSize);
      // The plane number sits in the high four bits, the line-above flag in bit 3: plane 2 with
      // the flag is 0x28.
      tileRecords.push_back(uint8_t(p << 4 | (layout.fPredictFromLineAbove ? 8 : 0)));
      tileRecords.insert(tileRecords.end(), 3, 0);
      for (uint32_t b = 0; b < bandCount; ++b) {
        Put16(tileRecords, 0xFF03);
        Put16(tileRecords, 0);
        Put32(tileRecords, uint32_t(coded[b].size()));
        // The band number takes the top four bits, enough for the 0 to 9 of three levels. Band 5
        // gives 0x50200000.
        Put32(tileRecords, b << 28 | kUnitQuantiser << 19);
        Append(tileData, coded[b]);
      }
    }
    // The tile's own record goes before those of its planes but needs the size of all their data,
    // hence the separate tileRecords and tileData.
    Put16(header, 0xFF01);
    Put16(header, 8);
    Put32(header, uint32_t(tileData.size()));
    Put16(header, t);
    Put16(header, 0);
    Append(header, tileRecords);
    Append(data, tileData);
  }
  CrxStream stream;
  // Takes the size of the header block here, before the block is moved into fBytes below.
  stream.fHeader = {0x100,
                    int32_t(layout.fWidth),
                    int32_t(layout.fHeight),
                    int32_t(layout.fTileWidth),
                    int32_t(layout.fTileHeight),
                    int32_t(layout.fBits),
                    int32_t(layout.fPlanes),
                    int32_t(layout.fCfaLayout),
                    int32_t(layout.fEncoding),
                    int32_t(layout.fLevels),
                    layout.fTileColumns ? 1 : 0,
                    layout.fTileRows ? 1 : 0,
                    int32_t(header.size())};
  stream.fBytes = std::move(header);
  Append(stream.fBytes, data);
  return stream;
}

namespace {

constexpr uint32_t kTagCanonAspectInfo = 0x009A;
constexpr uint32_t kTagCanonSensorInfo = 0x00E0;
constexpr uint32_t kTagCanonColorData = 0x4001;
/// The M50's layout of the colour data: its count of fields and where it keeps its levels.
constexpr size_t kColorDataCount = 1820;
constexpr size_t kColorAsShot = 0x47;
constexpr size_t kColorBlacks = 0x149;
constexpr size_t kColorWhite = 0x31D;

std::vector<double> Values(std::initializer_list<int32_t> values) { return {values.begin(), values.end()}; }

// An orientation of 0 leaves the tag out altogether.
Bytes CameraDirectory(const char* model, const CR3Notes& notes) {
  TiffDirectory ifd0;
  ifd0.SetText(kTagMake, "Canon").SetText(kTagModel, model);
  if (notes.fOrientation != 0) ifd0.Set(kTagOrientation, kTypeShort, {double(notes.fOrientation)});
  return TiffBuilder().Finish(ifd0);
}

Bytes ExifDirectory(const CR3Notes& notes) {
  TiffDirectory exif;
  exif.Set(kTagISOSpeedRatings, kTypeShort, {double(notes.fISO)});
  exif.Set(kTagExposureTime, kTypeRational, {notes.fExposureTime});
  return TiffBuilder().Finish(exif);
}

Bytes MakerNote(const CrxStream& stream, const CR3Notes& notes) {
  TiffDirectory note;
  const auto& b = notes.fSensorBorder;
  if (b != std::array<int32_t, 4>{}) {
    const int32_t width = stream.fHeader.width;
    const int32_t height = stream.fHeader.height;
    // The border is kept row first but written column first: top 10, left 20, bottom 110, right
    // 220 goes out as 20, 10, 220, 110.
    note.Set(kTagCanonSensorInfo, kTypeShort,
             Values({34, width, height, 1, 1, b[1], b[0], b[3], b[2], 0, 0, 0, 0, 0, 0, 0, 0}));
  }
  if (notes.fAspectCrop != std::array<int32_t, 2>{}) {
    note.Set(kTagCanonAspectInfo, kTypeLong, Values({1, notes.fAspectCrop[0], notes.fAspectCrop[1], 0, 0}));
  }
  return TiffBuilder().Finish(note);
}

Bytes ColorData(const CR3Notes& notes) {
  // All fields are written, zero where nothing is set, so that the count still identifies the
  // layout.
  std::vector<double> fields(kColorDataCount, 0);
  for (size_t i = 0; i < 4; ++i) {
    fields[kColorAsShot + i] = notes.fAsShot[i];
    fields[kColorBlacks + i] = notes.fBlacks[i];
  }
  fields[kColorWhite] = notes.fWhite;
  TiffDirectory note;
  note.Set(kTagCanonColorData, kTypeShort, fields);
  return TiffBuilder().Finish(note);
}

void PutLittle(Bytes& out, uint32_t v, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

/// The sample of the timed-metadata track: one record of TIFF blocks, the maker note with the colour data.
Bytes TimedMetadata(const CR3Notes& notes) {
  const Bytes note = ColorData(notes);
  Bytes block;
  // Both sizes include their own headers: a note of 100 bytes makes a block that says 108 and a
  // record that says 120. Unlike the boxes, these numbers are little-endian.
  PutLittle(block, uint32_t(note.size() + 8), 4);
  PutLittle(block, 0x927C, 4);
  Append(block, note);
  Bytes record;
  PutLittle(record, uint32_t(block.size() + 12), 4);
  PutLittle(record, 8, 2);
  Append(record, {0, 0, 1, 1, 0, 1});
  Append(record, block);
  return record;
}

/// A track of one sample of `size` bytes at `offset`, described by `entry`.
Bytes Track(const Bytes& entry, uint64_t offset, uint64_t size) {
  Bytes stsd = {0, 0, 0, 0, 0, 0, 0, 1};
  Append(stsd, entry);
  // The sample size of 0 before the count means that sizes are listed one by one, here a single
  // entry.
  Bytes stsz = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  Put32(stsz, uint32_t(size));
  // A 64-bit offset always takes eight bytes, so the box keeps its size whatever the offset;
  // WriteCR3 relies on this.
  Bytes co64 = {0, 0, 0, 0, 0, 0, 0, 1};
  Put32(co64, uint32_t(offset >> 32));
  Put32(co64, uint32_t(offset));
  Bytes stbl = Box("stsd", stsd);
  Append(stbl, Box("stsz", stsz));
  Append(stbl, Box("co64", co64));
  return Box("trak", Box("mdia", Box("minf", Box("stbl", stbl))));
}

}  // namespace

Bytes WriteCR3(const CrxStream& stream, const char* model, const CR3Notes& notes) {
  const xlase::XlaseHeader& h = stream.fHeader;
  Bytes canon = {0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0, 0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};
  Append(canon, Box("CMT1", CameraDirectory(model, notes)));
  // The exposure time goes out only together with an ISO value.
  if (notes.fISO != 0) Append(canon, Box("CMT2", ExifDirectory(notes)));
  if (notes.fSensorBorder != std::array<int32_t, 4>{} || notes.fAspectCrop != std::array<int32_t, 2>{}) {
    Append(canon, Box("CMT3", MakerNote(stream, notes)));
  }

  Bytes cmp1 = {0xFF, 0x00, 0x00, 0x30};
  Put16(cmp1, uint32_t(h.version));
  Put16(cmp1, 0);
  for (int32_t v : {h.width, h.height, h.tileWidth, h.tileHeight}) Put32(cmp1, uint32_t(v));
  cmp1.push_back(uint8_t(h.bitsPerSample));
  // Two fields share each byte, four bits apiece: four planes with layout 0 give 0x40. The tile
  // flags below take the top two bits, 0xC0 when both are set.
  cmp1.push_back(uint8_t(h.planeCount << 4 | h.cfaLayout));
  cmp1.push_back(uint8_t(h.encodingType << 4 | h.levels));
  cmp1.push_back(uint8_t(h.hasTileColumns << 7 | h.hasTileRows << 6));
  Put32(cmp1, uint32_t(h.headerSize));
  Bytes craw(82, 0);
  craw[25] = uint8_t(h.width);  // The visual entry's own width and height; the CMP1 box is what counts.
  Append(craw, Box("CMP1", cmp1));

  // The white level alone decides: if it is zero, the as-shot levels and blacks are dropped as
  // well, along with their track.
  const bool hasColor = notes.fWhite != 0;
  const Bytes metadata = hasColor ? TimedMetadata(notes) : Bytes{};
  const Bytes ftyp = {'c', 'r', 'x', ' ', 0, 0, 0, 1, 'c', 'r', 'x', ' ', 'i', 's', 'o', 'm'};
  const auto movie = [&](uint64_t dataOffset) {
    Bytes moov = Box("uuid", canon);
    // The colour sample follows the stream directly in the mdat, so its offset is the stream's
    // plus the stream's size.
    Append(moov, Track(Box("CRAW", craw), dataOffset, stream.fBytes.size()));
    if (hasColor) Append(moov, Track(Box("CTMD", Bytes(8, 0)), dataOffset + stream.fBytes.size(), metadata.size()));
    return Box("moov", moov);
  };
  Bytes file = Box("ftyp", ftyp);
  // The movie box holds offsets to data that comes after it, so it is built once to learn its size
  // and again with the real offset. With 24 bytes of ftyp and a movie of 1000, the data starts at
  // 1032, the last 8 being the header of mdat.
  const size_t moovSize = movie(0).size();
  Append(file, movie(file.size() + moovSize + 8));
  Bytes data = stream.fBytes;
  Append(data, metadata);
  Append(file, Box("mdat", data));
  return file;
}

}  // namespace test
