/*
 * Turns the coded bytes of one tile plane into rows of 16-bit samples. The header's geometry is
 * checked first and becomes a grid of tiles, planes and subbands; the header block then fills in
 * each band's size, offset and quantiser. A decode opens a line source for each band it needs, and
 * a pyramid of levels pulls lines from them, so that a few rows per level are held rather than the
 * whole plane. Problems deep in that chain are thrown as Failure and become a Status in SetData
 * and Decode. The coded bytes are borrowed through a span and must outlive the decodes.
 */
#include "raw/canon/crx/image.h"

#include <algorithm>
#include <array>
#include <bit>

namespace xlase {
namespace {

// Applies to the remainder left for the last column and row too, not just to the nominal tile
// side.
constexpr uint32_t kMinTileSide = 22;
constexpr int32_t kMaxPlaneSide = 0x7fff;
constexpr uint32_t kMaxTilesASide = 255;
constexpr uint64_t kMaxDataSize = 0x7fffffff;
// Tile, plane and band records share this size; a tile record may run on, as its length field
// says.
constexpr size_t kRecordSize = 12;
constexpr uint16_t kTileMarker = 0xFF01;
constexpr uint16_t kPlaneMarker = 0xFF02;
constexpr uint16_t kSubbandMarker = 0xFF03;
constexpr uint32_t kUnusedBytesMask = 0x7FFFF;
/// Zeros past the end of every line, so that the lifting of a tile's edges may read its extra coefficients.
constexpr size_t kLinePadding = 4;

// What SizeSubbands adds to the bands of a level: `a` to the high half, `b` to the low half.
struct EdgePair {
  uint8_t a, b;
};

/// The extra coefficients toward a neighbouring tile, by levels (1 to 3), the tile side mod 8 and the level (finest
/// first).
constexpr EdgePair kEdges[3][8][3] = {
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

// Divides by a power of two, rounding up: 22 with a shift of 2 gives (22 + 3) >> 2 = 6.
uint32_t CeilShift(uint32_t value, uint32_t shift) { return (value + (1u << shift) - 1) >> shift; }

// Keeps the low 32 bits. The lifting sums are formed in 64 bits and cut here, so extreme
// coefficients wrap instead of overflowing a signed type.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// Carries a status out of nested calls that return rows or nothing.
struct Failure {
  Status fStatus;
};

void Check(Status status) {
  if (status != kStatusOk) throw Failure{status};
}

/// One band a decode needs: its decoder, where it has data, and its current line.
struct BandSource {
  // Points into the image's tables, so a quantiser change read during a decode is written there.
  XlaseSubband* fBand = nullptr;
  std::optional<XlaseBandDecoder> fDecoder;
  // False for a stream without wavelet levels, whose values are samples already.
  bool fDequantise = true;
  // Holds the band's width plus the padding. DecodeLine gets a span of the width alone, which
  // leaves the padding at zero.
  std::vector<int32_t> fLine;

  int32_t* Line() { return fLine.data(); }

  void Next() {
    if (!fDecoder) return;  // A band without data is all zeros.
    // The change is coded in front of its line in the same bit stream, so it has to be read first;
    // swapping the two calls would misread both.
    if (fDequantise && fBand->perLineQuantiser) Check(fDecoder->ReadQuantiserChange(fBand->currentQ, fBand->qK));
    Check(fDecoder->DecodeLine(std::span(fLine).first(static_cast<size_t>(fBand->width))));
    if (!fDequantise) return;
    // A quantiser of 4 gives a step of 64 >> 6 = 1 and leaves the line as it is; 10 gives 2.
    const int64_t step = QuantiserStep(fBand->currentQ);
    for (int32_t i = 0; i < fBand->width; ++i) {
      // The product is taken in unsigned 64-bit arithmetic, where it wraps with defined results,
      // and its low 32 bits are kept.
      fLine[i] = static_cast<int32_t>(
          static_cast<uint32_t>(static_cast<uint64_t>(int64_t{fLine[i]}) * static_cast<uint64_t>(step)));
    }
  }
};

/// The reversible 5/3 synthesis of one row of `width` values from its low and high halves.
void Synthesise(const int32_t* low, const int32_t* high, int32_t* x, uint32_t width, uint32_t flags) {
  if (width < 2) {
    x[0] = low[0];
    return;
  }
  const int32_t* h = high;
  // With a left neighbour, high[0] is that neighbour's coefficient. Stepping `h` past it makes
  // h[0] the tile's own first high value in both cases. Without one, the missing value mirrors
  // high[0], which turns the quarter of a sum into a half.
  if ((flags & kLeft) != 0) {
    x[0] = Wrap(low[0] - ((int64_t{high[0]} + high[1] + 2) >> 2));
    h = high + 1;
  } else {
    x[0] = Wrap(low[0] - ((int64_t{high[0]} + 1) >> 1));
  }
  // Counts the pairs that need no special right edge: widths 4 and 5 give 1, width 6 gives 2, and
  // widths 2 and 3 give none. One or two samples are left for the tail.
  const uint32_t n = width >= 4 ? ((width - 4) >> 1) + 1 : 0;
  for (uint32_t t = 1; t <= n; ++t) {
    x[2 * t] = Wrap(low[t] - ((int64_t{h[t - 1]} + h[t] + 2) >> 2));
    x[2 * t - 1] = Wrap(h[t - 1] + ((int64_t{x[2 * t - 2]} + x[2 * t]) >> 1));
  }
  const uint32_t t = n + 1;
  const int64_t e = x[2 * t - 2];
  const bool odd = (width & 1) != 0;
  if ((flags & kRight) != 0) {
    const int64_t c = (int64_t{h[t - 1]} + h[t] + 2) >> 2;
    // The next even sample lies in the tile to the right. It is worked out from the extra low and
    // high coefficients just to finish the last odd sample, and is not stored.
    if (!odd) {
      x[2 * t - 1] = Wrap(h[t - 1] + ((e + low[t] - c) >> 1));
    } else {
      x[2 * t] = Wrap(low[t] - c);
      x[2 * t - 1] = Wrap(h[t - 1] + ((e + x[2 * t]) >> 1));
    }
  } else if (odd) {
    x[2 * t] = Wrap(low[t] - ((int64_t{h[t - 1]} + 1) >> 1));
    x[2 * t - 1] = Wrap(h[t - 1] + ((e + x[2 * t]) >> 1));
  } else {
    // With an even width and no right neighbour, the last even sample stands on both sides of the
    // odd one, so the mean is that sample itself.
    x[2 * t - 1] = Wrap(e + h[t - 1]);
  }
}

/// The wavelet pyramid of one tile plane, rebuilt line by line from the coarsest level up.
class Pyramid {
 public:
  // Calls must come in order: SetSize for the levels, Start from level 0 up, then InputStep,
  // OutputStep and Take on the top level for each row. The bands are held by reference and must
  // outlive the pyramid.
  Pyramid(std::vector<BandSource>& bands, uint32_t flags, uint32_t levelCount) : fBands(bands), fFlags(flags) {
    fLevels.resize(levelCount);
  }

  // One block holds the eight rows of a level: the low row, two high rows and the five of the
  // ring. Here `k` counts from the coarsest level.
  void SetSize(uint32_t k, uint32_t width, uint32_t height) {
    Level& level = fLevels[k];
    level.fWidth = width;
    level.fHeight = height;
    const size_t row = width + kLinePadding;
    level.fRows.assign(8 * row, 0);
    level.fA = level.fRows.data();
    level.fHigh = level.fA + row;
    level.fSpare = level.fHigh + row;
    for (size_t i = 0; i < 5; ++i) level.fRing[i] = level.fSpare + row * (i + 1);
  }

  // Makes the first even row of a level, then runs one step so that rows are ready to take. It
  // takes a row from level k - 1, which must have been started before.
  void Start(uint32_t k) {
    Level& level = fLevels[k];
    const int32_t* low = k == 0 ? NextBandZero() : Take(k - 1);
    BandSource& b1 = fBands[3 * k + 1];
    BandSource& b2 = fBands[3 * k + 2];
    BandSource& b3 = fBands[3 * k + 3];
    const uint32_t w = level.fWidth;
    // A single row has no high rows, so the horizontal synthesis of the low row is the result.
    if (level.fHeight == 1) {
      b1.Next();
      Synthesise(low, b1.Line(), level.fRing[level.fRingIndex], w, fFlags);
      Advance(level, 1);
      return;
    }
    b1.Next();
    b2.Next();
    b3.Next();
    Synthesise(low, b1.Line(), level.fA, w, fFlags);
    int32_t* y0 = level.fRing[level.fRingIndex];
    // With a tile above, the first line of bands 3k+2 and 3k+3 belongs to the high row over the
    // tile's top edge. Both that row and the tile's own first high row go into row 0.
    if ((fFlags & kAbove) != 0) {
      Synthesise(b2.Line(), b3.Line(), level.fSpare, w, fFlags);
      b3.Next();
      b2.Next();
      Synthesise(b2.Line(), b3.Line(), level.fHigh, w, fFlags);
      for (uint32_t i = 0; i < w; ++i) {
        y0[i] = Wrap(level.fA[i] - ((int64_t{level.fSpare[i]} + level.fHigh[i] + 2) >> 2));
      }
    } else {
      Synthesise(b2.Line(), b3.Line(), level.fHigh, w, fFlags);
      // Without a tile above, the first high row is mirrored over the edge, as Synthesise does for
      // columns.
      for (uint32_t i = 0; i < w; ++i) y0[i] = Wrap(level.fA[i] - ((int64_t{level.fHigh[i]} + 1) >> 1));
    }
    InputStep(k);
    OutputStep(k);
  }

  // Loads the band lines that the next OutputStep of this level uses, going down to the coarser
  // levels as needed. It does nothing while finished rows wait, so it can be called before each
  // row without skipping lines.
  void InputStep(uint32_t k) {
    Level& level = fLevels[k];
    if (level.fAvailable > 0) return;
    if (MoreRows(level)) {
      LowerInput(k);
      fBands[3 * k + 1].Next();
      fBands[3 * k + 2].Next();
      fBands[3 * k + 3].Next();
    } else if ((level.fHeight & 1) != 0) {
      // An odd height ends on an even row, which needs one more low row but no new high row. An
      // even height ends on a high row already held, and reads nothing.
      LowerInput(k);
      fBands[3 * k + 1].Next();
    }
  }

  // Makes the next odd row y1 and the even row y2 under it from y0, the even row kept from last
  // time. It relies on InputStep having loaded the lines for this pair.
  void OutputStep(uint32_t k) {
    Level& level = fLevels[k];
    if (level.fAvailable > 0) return;
    const uint32_t w = level.fWidth;
    const int32_t* y0 = level.fRing[level.fRingIndex];
    int32_t* y1 = level.fRing[(level.fRingIndex + 1) % 5];
    int32_t* y2 = level.fRing[(level.fRingIndex + 2) % 5];
    const int32_t* high = level.fHigh;
    if (MoreRows(level)) {
      const int32_t* low = NewLow(k);
      Synthesise(low, fBands[3 * k + 1].Line(), level.fA, w, fFlags);
      Synthesise(fBands[3 * k + 2].Line(), fBands[3 * k + 3].Line(), level.fSpare, w, fFlags);
      for (uint32_t i = 0; i < w; ++i) {
        // The even row has to come before the odd one, whose value averages y0 and y2.
        y2[i] = Wrap(level.fA[i] - ((int64_t{high[i]} + level.fSpare[i] + 2) >> 2));
        y1[i] = Wrap(high[i] + ((int64_t{y0[i]} + y2[i]) >> 1));
      }
      // The high row just made is the upper neighbour of the next even row; swapping the pointers
      // keeps it without a copy.
      std::swap(level.fHigh, level.fSpare);
      // Normally y2 is held back, as the next step still needs it as y0. When it is the tile's
      // last row, it is released too: a height of 5 with a tile below gives 2 rows, then 3.
      const bool last = int64_t{level.fProduced} >= int64_t{level.fHeight} - 3 && (level.fHeight & 1) != 0;
      Advance(level, last ? 3 : 2);
    } else if ((level.fHeight & 1) != 0) {
      const int32_t* low = NewLow(k);
      Synthesise(low, fBands[3 * k + 1].Line(), level.fA, w, fFlags);
      for (uint32_t i = 0; i < w; ++i) {
        y2[i] = Wrap(level.fA[i] - ((int64_t{high[i]} + 1) >> 1));
        y1[i] = Wrap(high[i] + ((int64_t{y2[i]} + y0[i]) >> 1));
      }
      Advance(level, 3);
    } else {
      // The last row is odd with nothing under it, so y0 serves as both of its neighbours.
      for (uint32_t i = 0; i < w; ++i) y1[i] = Wrap(int64_t{high[i]} + y0[i]);
      Advance(level, 2);
    }
  }

  // Hands out the oldest finished row. With the ring index at 2 and two rows waiting, that is slot
  // (2 + 5 - 2) % 5 = 0. The row stays in the ring, where later steps overwrite it, so use it
  // before the level moves on.
  const int32_t* Take(uint32_t k) {
    Level& level = fLevels[k];
    if (level.fAvailable <= 0) throw Failure{kStatusLineFailure};
    const int32_t* row = level.fRing[(level.fRingIndex + 5 - level.fAvailable) % 5];
    --level.fAvailable;
    return row;
  }

 private:
  struct Level {
    uint32_t fWidth = 0;
    uint32_t fHeight = 0;
    std::vector<int32_t> fRows;
    int32_t* fA = nullptr;
    int32_t* fHigh = nullptr;   ///< The newest high row.
    int32_t* fSpare = nullptr;  ///< Where the next high row goes.
    std::array<int32_t*, 5> fRing{};
    // Rows released so far, counting those still waiting in the ring.
    uint32_t fProduced = 0;
    // Rows finished but not yet taken.
    int32_t fAvailable = 0;
    uint32_t fRingIndex = 0;  ///< The slot of the newest even row.
  };

  // True while another high row follows, including the extra one that a tile below supplies. The
  // signed 64-bit comparison matters for heights 1 and 2, where an unsigned height - 3 would wrap
  // to a huge number.
  bool MoreRows(const Level& level) const {
    return int64_t{level.fProduced} < int64_t{level.fHeight} - 3 || (fFlags & kBelow) != 0;
  }

  // Releases rows and moves the ring index on by as many slots, so from slot 4 two rows lead to
  // slot 1.
  static void Advance(Level& level, uint32_t rows) {
    level.fAvailable += static_cast<int32_t>(rows);
    level.fProduced += rows;
    level.fRingIndex = (level.fRingIndex + rows) % 5;
  }

  const int32_t* NextBandZero() {
    fBands[0].Next();
    return fBands[0].Line();
  }

  void LowerInput(uint32_t k) {
    if (k == 0) {
      fBands[0].Next();
    } else {
      InputStep(k - 1);
    }
  }

  // Gives the low row that LowerInput prepared. A coarser level may have its lines loaded but its
  // rows not yet made, so its OutputStep runs first.
  const int32_t* NewLow(uint32_t k) {
    if (k == 0) return fBands[0].Line();
    if (fLevels[k - 1].fAvailable <= 0) OutputStep(k - 1);
    return Take(k - 1);
  }

  std::vector<BandSource>& fBands;
  uint32_t fFlags;
  std::vector<Level> fLevels;
};

/// Reads the big-endian fields of the header block, refusing a record that it holds only in part.
class RecordReader {
 public:
  explicit RecordReader(std::span<const uint8_t> bytes) : fBytes(bytes) {}

  std::span<const uint8_t> Next(size_t extra = 0) {
    // The position never passes the end, so the subtraction cannot wrap.
    if (fBytes.size() - fPosition < kRecordSize + extra) throw Failure{kStatusHeaderShort};
    const auto record = fBytes.subspan(fPosition, kRecordSize);
    fPosition += kRecordSize;
    return record;
  }
  void Skip(size_t count) {
    if (fBytes.size() - fPosition < count) throw Failure{kStatusHeaderShort};
    fPosition += count;
  }

  static uint32_t U16(std::span<const uint8_t> r, size_t at) { return uint32_t{r[at]} << 8 | r[at + 1]; }
  static uint32_t U32(std::span<const uint8_t> r, size_t at) { return U16(r, at) << 16 | U16(r, at + 2); }

 private:
  std::span<const uint8_t> fBytes;
  size_t fPosition = 0;
};

}  // namespace

std::unique_ptr<XlaseImage> XlaseImage::Make(const XlaseHeader& header, Status& status) {
  // Set in advance, so the plain null returns below report a bad parameter.
  status = kStatusBadParameter;
  if (header.width <= 0 || header.height <= 0 || header.tileWidth <= 0 || header.tileHeight <= 0 || header.levels < 0 ||
      header.levels > 3) {
    return nullptr;
  }
  const auto width = static_cast<uint32_t>(header.width);
  const auto height = static_cast<uint32_t>(header.height);
  const auto tileWidth = static_cast<uint32_t>(header.tileWidth);
  const auto tileHeight = static_cast<uint32_t>(header.tileHeight);
  if (tileWidth > width || tileHeight > height || tileWidth < kMinTileSide || tileHeight < kMinTileSide) {
    return nullptr;
  }
  if (header.width > kMaxPlaneSide || header.height > kMaxPlaneSide) {
    status = kStatusTooLarge;
    return nullptr;
  }
  if (header.hasTileColumns < 0 || header.hasTileColumns > 1 || header.hasTileRows < 0 || header.hasTileRows > 1) {
    return nullptr;
  }
  // Rounds up, so a partial tile counts: a width of 4010 with tiles of 2000 makes 3 columns, and
  // is then refused because the last would be 10 wide.
  const uint32_t columns = (width + tileWidth - 1) / tileWidth;
  const uint32_t rows = (height + tileHeight - 1) / tileHeight;
  if (columns > kMaxTilesASide || width - tileWidth * (columns - 1) < kMinTileSide) return nullptr;
  if (rows > kMaxTilesASide || height - tileHeight * (rows - 1) < kMinTileSide) return nullptr;

  // The constructor is private, which rules out std::make_unique.
  std::unique_ptr<XlaseImage> image(new XlaseImage);
  image->fHeader = header;
  image->fLevels = static_cast<uint32_t>(header.levels);
  // Three bands a level and the coarsest low band: 10 for three levels.
  image->fSubbandCount = 3 * image->fLevels + 1;
  image->fTileColumns = columns;
  image->fTileRows = rows;
  const bool wavelet = image->fLevels != 0;
  // Tiles share coefficients across their edges just when there is a wavelet transform and more
  // than one tile that way.
  image->fTileColumnFlag = wavelet && width > tileWidth ? static_cast<uint32_t>(header.hasTileColumns) : 0;
  image->fTileRowFlag = wavelet && height > tileHeight ? static_cast<uint32_t>(header.hasTileRows) : 0;
  status = kStatusOk;
  return image;
}

void XlaseImage::LayTiles() {
  fTiles.assign(TileCount(), {});
  const auto width = static_cast<uint32_t>(fHeader.width);
  const auto height = static_cast<uint32_t>(fHeader.height);
  const auto tileWidth = static_cast<uint32_t>(fHeader.tileWidth);
  const auto tileHeight = static_cast<uint32_t>(fHeader.tileHeight);
  // Tiles run row by row, left to right, the order in which the header block lists them.
  for (uint32_t t = 0; t < fTiles.size(); ++t) {
    XlaseTile& tile = fTiles[t];
    const uint32_t column = t % fTileColumns;
    const uint32_t row = t / fTileColumns;
    const bool lastColumn = column + 1 == fTileColumns;
    const bool lastRow = row + 1 == fTileRows;
    if (fTileColumnFlag != 0) {
      // Of three columns, the first has a neighbour to the right, the middle one on both sides and
      // the last to the left.
      tile.flags |= lastColumn ? uint32_t{kLeft} : kRight | (column > 0 ? uint32_t{kLeft} : 0u);
    }
    if (fTileRowFlag != 0) {
      tile.flags |= lastRow ? uint32_t{kAbove} : kBelow | (row > 0 ? uint32_t{kAbove} : 0u);
    }
    tile.width = lastColumn ? width - tileWidth * (fTileColumns - 1) : tileWidth;
    tile.height = lastRow ? height - tileHeight * (fTileRows - 1) : tileHeight;
    tile.planes.resize(static_cast<size_t>(fHeader.planeCount));
    for (XlasePlane& plane : tile.planes) {
      plane.subbands.resize(fSubbandCount);
      SizeSubbands(tile, plane);
    }
  }
}

// Walks from the finest level, whose bands are the last three, down to band 0. A width of 22 with
// a right neighbour only and three levels gives, at the finest level, 11 + 1 = 12 high and 11 + 2
// = 13 low columns.
void XlaseImage::SizeSubbands(XlaseTile& tile, XlasePlane& plane) const {
  auto& bands = plane.subbands;
  if (fLevels == 0) {
    bands[0].width = static_cast<int32_t>(tile.width);
    bands[0].height = static_cast<int32_t>(tile.height);
    return;
  }
  const uint32_t n = fSubbandCount;
  uint32_t w = tile.width;
  uint32_t h = tile.height;
  uint32_t lastBW = 0;
  uint32_t lastBH = 0;
  for (uint32_t k = 0; k < fLevels; ++k) {
    const uint32_t wo = w % 2;
    const uint32_t ho = h % 2;
    // The low half takes the odd sample: 23 splits into 12 low and 11 high.
    w = (w + wo) / 2;
    h = (h + ho) / 2;
    EdgePair ew = (tile.flags & kRight) != 0 ? kEdges[fLevels - 1][tile.width % 8][k] : EdgePair{0, 0};
    EdgePair eh = (tile.flags & kBelow) != 0 ? kEdges[fLevels - 1][tile.height % 8][k] : EdgePair{0, 0};
    // A left or upper neighbour adds one high coefficient, the one that Synthesise and Start read
    // ahead of the tile's own.
    if ((tile.flags & kLeft) != 0) ++ew.a;
    if ((tile.flags & kAbove) != 0) ++eh.a;
    const auto set = [&](uint32_t band, uint32_t bw, uint32_t bh) {
      bands[band].width = static_cast<int32_t>(bw);
      bands[band].height = static_cast<int32_t>(bh);
    };
    set(n - 1 - 3 * k, w - wo + ew.a, h - ho + eh.a);
    set(n - 2 - 3 * k, w + ew.b, h - ho + eh.a);
    set(n - 3 - 3 * k, w - wo + ew.a, h + eh.b);
    lastBW = ew.b;
    lastBH = eh.b;
  }
  bands[0].width = static_cast<int32_t>(w + lastBW);
  bands[0].height = static_cast<int32_t>(h + lastBH);
}

Status XlaseImage::SetData(std::span<const uint8_t> data, bool headerOnly) {
  if (data.data() == nullptr) return kStatusNullPointer;
  if (data.size() > kMaxDataSize) return kStatusBadParameter;
  // With the header alone there are no coded bytes yet, and the empty span makes DecodeTilePlane
  // answer kStatusNotSet.
  fData = headerOnly ? std::span<const uint8_t>() : data;
  try {
    return ParseHeaderBlock(data);
  } catch (const Failure& failure) {
    return failure.fStatus;
  } catch (const std::bad_alloc&) {
    return kStatusNoMemory;
  }
}

Status XlaseImage::ParseHeaderBlock(std::span<const uint8_t> header) {
  // The layout depends on the image header alone, so a second SetData keeps the tiles and
  // overwrites their table entries.
  if (fTiles.empty()) LayTiles();
  RecordReader reader(header);
  uint64_t tileOffset = 0;
  for (uint32_t t = 0; t < fTiles.size(); ++t) {
    XlaseTile& tile = fTiles[t];
    const auto record = reader.Next();
    const uint32_t length = RecordReader::U16(record, 2);
    if (RecordReader::U16(record, 0) != kTileMarker || length < 8 || RecordReader::U16(record, 8) != t) {
      return kStatusCorrupt;
    }
    // The length counts the bytes after the marker and the length field, 8 of which are in the
    // record; a length of 16 therefore skips 8 more.
    reader.Skip(length - 8);
    tile.size = RecordReader::U32(record, 4);
    // Offsets are relative to the parent: a tile's to the end of the header block, a plane's to
    // its tile and a band's to its plane.
    tile.dataOffset = tileOffset;
    tileOffset += tile.size;
    uint64_t planeOffset = 0;
    for (uint32_t p = 0; p < tile.planes.size(); ++p) {
      XlasePlane& plane = tile.planes[p];
      const auto planeRecord = reader.Next();
      const uint32_t bits = planeRecord[8];
      // The upper four bits repeat the plane's index, which must match its place in the table.
      if (RecordReader::U16(planeRecord, 0) != kPlaneMarker || bits >> 4 != p) return kStatusCorrupt;
      plane.size = RecordReader::U32(planeRecord, 4);
      plane.dataOffset = planeOffset;
      planeOffset += plane.size;
      plane.predictFromPreviousLine = (bits & 8) != 0;
      const uint32_t rounding = (bits >> 1) & 3;
      if (rounding != 0 && (fLevels != 0 || !plane.predictFromPreviousLine)) return kStatusCorrupt;
      // Rounding codes 1, 2 and 3 become masks 1, 2 and 4.
      plane.roundedBitsMask = rounding != 0 ? 1u << (rounding - 1) : 0;
      uint64_t bandOffset = 0;
      for (uint32_t b = 0; b < plane.subbands.size(); ++b) {
        XlaseSubband& band = plane.subbands[b];
        const auto bandRecord = reader.Next();
        // From the top: four bits of band index, one for a quantiser change per line, eight of
        // quantiser and 19 of unused byte count.
        const uint32_t d = RecordReader::U32(bandRecord, 8);
        if (RecordReader::U16(bandRecord, 0) != kSubbandMarker || d >> 28 != b) return kStatusCorrupt;
        band.size = RecordReader::U32(bandRecord, 4);
        // A count of unused bytes beyond the band's size leaves it a range outside the data.
        band.dataSize = uint64_t{band.size} - (d & kUnusedBytesMask);
        band.perLineQuantiser = ((d >> 27) & 1) != 0;
        band.q = band.currentQ = (d >> 19) & 0xFF;
        band.qK = 0;
        band.dataOffset = bandOffset;
        // Advances by the full size, so the unused bytes at a band's end are stepped over.
        bandOffset += band.size;
      }
    }
  }
  return kStatusOk;
}

Status XlaseImage::TileDataRange(uint32_t t, uint32_t p, uint32_t level, uint64_t& offset, uint64_t& size) const {
  if (t >= TileCount() || p >= static_cast<uint32_t>(fHeader.planeCount) || level > fLevels) {
    return kStatusBadParameter;
  }
  if (fTiles.empty()) return kStatusNotSet;
  const XlaseTile& tile = fTiles[t];
  const XlasePlane& plane = tile.planes[p];
  offset = tile.dataOffset + plane.dataOffset;
  // Below the finest level the range ends where the first unneeded band starts; at level 0 that is
  // band 1, which leaves band 0 alone.
  size = level == fLevels ? plane.size : plane.subbands[3 * level + 1].dataOffset;
  return kStatusOk;
}

Status XlaseImage::DecodeTilePlane(uint32_t t, uint32_t p, uint32_t level, const XlaseTarget& target) {
  if (t >= TileCount() || p >= static_cast<uint32_t>(fHeader.planeCount) || fTiles.empty()) {
    // Decode makes the same checks and reports the status; leaving here keeps the table from being
    // indexed with a bad number.
    return Decode(t, p, level, target, 0);
  }
  const XlaseTile& tile = fTiles[t];
  return Decode(t, p, level, target,
                uint64_t{static_cast<uint32_t>(fHeader.headerSize)} + tile.dataOffset + tile.planes[p].dataOffset);
}

Status XlaseImage::DecodeTilePlaneFrom(std::span<const uint8_t> data, uint32_t t, uint32_t p, uint32_t level,
                                       const XlaseTarget& target) {
  if (data.data() == nullptr) return kStatusNullPointer;
  uint64_t offset = 0;
  uint64_t size = 0;
  if (const Status status = TileDataRange(t, p, level, offset, size); status != kStatusOk) return status;
  if (data.size() != size) return kStatusBadParameter;
  fData = data;
  // The data begins at the plane's first byte, so the origin is 0.
  return Decode(t, p, level, target, 0);
}

Status XlaseImage::Decode(uint32_t t, uint32_t p, uint32_t level, const XlaseTarget& target, uint64_t origin) {
  if (target.start == nullptr) return kStatusNullPointer;
  if (t >= TileCount() || p >= static_cast<uint32_t>(fHeader.planeCount) || level > fLevels || target.stride == 0) {
    return kStatusBadParameter;
  }
  if (fTiles.empty() || fData.data() == nullptr) return kStatusNotSet;
  XlaseTile& tile = fTiles[t];
  XlasePlane& plane = tile.planes[p];
  // Each level left out halves the output, rounding up: a tile 22 wide decoded at level 1 of 3
  // gives 6 samples a row.
  const uint32_t shift = fLevels - level;
  const uint32_t outWidth = CeilShift(tile.width, shift);
  const uint32_t outHeight = CeilShift(tile.height, shift);
  if (target.width != outWidth || target.height != outHeight) return kStatusBadParameter;

  // The origin is compared first, so that the subtraction after it cannot wrap.
  if (origin > fData.size() || plane.subbands[0].dataSize > fData.size() - origin) return kStatusBadParameter;
  const uint32_t needed = 3 * level + 1;
  try {
    std::vector<BandSource> bands(needed);
    for (uint32_t b = 0; b < needed; ++b) {
      XlaseSubband& band = plane.subbands[b];
      BandSource& source = bands[b];
      source.fBand = &band;
      source.fDequantise = fLevels != 0;
      source.fLine.assign(static_cast<size_t>(band.width) + kLinePadding, 0);
      const uint64_t start = origin + band.dataOffset;
      if (start > fData.size() || band.dataSize > fData.size() - start) return kStatusBadParameter;
      // No decoder is made, and the source keeps supplying its zero line.
      if (band.dataSize == 0) continue;
      const bool lineAbove = b == 0 && plane.predictFromPreviousLine;
      source.fDecoder.emplace(fData.subspan(start, band.dataSize), band.width, band.height,
                              lineAbove ? plane.roundedBitsMask : 0, lineAbove);
    }

    const auto store = [&](uint32_t row, const int32_t* values) {
      int16_t* out = target.start + row * target.stride;
      // Keeps the low 16 bits without clamping.
      for (uint32_t i = 0; i < outWidth; ++i) out[i] = static_cast<int16_t>(static_cast<uint16_t>(values[i]));
    };
    // Band 0 is the picture here; its lines may carry extra coefficients on the right, which are
    // not stored.
    if (fLevels == 0 || level == 0) {
      for (uint32_t row = 0; row < outHeight; ++row) {
        bands[0].Next();
        store(row, bands[0].Line());
      }
      return kStatusOk;
    }
    Pyramid pyramid(bands, tile.flags, level);
    for (uint32_t k = 0; k < level; ++k) {
      // A level below the finest must yield what the next finer one takes as its low half, extra
      // coefficients included, so its size comes from that level's bands rather than from the
      // tile.
      const bool finest = k + 1 == fLevels;
      const uint32_t width = finest ? tile.width : static_cast<uint32_t>(plane.subbands[3 * (k + 1) + 2].width);
      const uint32_t height = finest ? tile.height : static_cast<uint32_t>(plane.subbands[3 * (k + 1) + 1].height);
      pyramid.SetSize(k, width, height);
    }
    for (uint32_t k = 0; k < level; ++k) pyramid.Start(k);
    for (uint32_t row = 0; row < outHeight; ++row) {
      // Both steps do nothing while rows are waiting, so calling them for each row costs little
      // and keeps input and output in step.
      pyramid.InputStep(level - 1);
      pyramid.OutputStep(level - 1);
      store(row, pyramid.Take(level - 1));
    }
    return kStatusOk;
  } catch (const Failure& failure) {
    return failure.fStatus;
  } catch (const std::bad_alloc&) {
    return kStatusNoMemory;
  }
}

}  // namespace xlase
