#include "geometry/aberration/ca_study.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "foundation/core/errors.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "geometry/aberration/auto_ca_encoding.h"
#include "kernels/buffer/conversion.h"
#include "kernels/filter/convolution.h"
#include "kernels/geometry/aberration.h"

namespace {

constexpr uint32_t kMostPlanes = zv_ca_study_results::kMostPlanes;
/// Every other plane is compared with this one.
constexpr uint32_t kReference = 1;
constexpr uint32_t kMostCompared = kMostPlanes - 1;
constexpr float kEpsilon = 0.00001f;
constexpr std::array<float, 3> kDifference{-0.5f, 0, 0.5f};
constexpr std::array<float, 3> kSmoothing{0.25f, 0.5f, 0.25f};

/// Between the centres of four tiles; border cells reach one tile further out.
struct Cell {
  std::array<int32_t, 4> fCorners;  ///< Upper left, upper right, lower left, lower right.
  dng_rect fArea;
  float fSlopeH, fInterceptH, fSlopeV, fInterceptV;
};

std::vector<Cell> BuildCells(const zv_ca_study_input& input) {
  std::vector<Cell> cells;
  for (int32_t i = 0; i <= input.fRows; ++i) {
    for (int32_t j = 0; j <= input.fCols; ++j) {
      const int32_t ti0 = std::max(i - 1, 0), ti1 = std::min(i, input.fRows - 1);
      const int32_t tj0 = std::max(j - 1, 0), tj1 = std::min(j, input.fCols - 1);
      Cell cell;
      cell.fCorners = {ti0 * input.fCols + tj0, ti0 * input.fCols + tj1, ti1 * input.fCols + tj0,
                       ti1 * input.fCols + tj1};
      const dng_rect& a = input.fTiles[size_t(cell.fCorners[0])];
      const dng_rect& d = input.fTiles[size_t(cell.fCorners[3])];
      int32_t top = (a.t + a.b + 1) >> 1, left = (a.l + a.r + 1) >> 1;
      int32_t bottom = (d.t + d.b + 1) >> 1, right = (d.l + d.r + 1) >> 1;
      if (i == 0) top -= a.H();
      if (i == input.fRows) bottom += a.H();
      if (j == 0) left -= a.W();
      if (j == input.fCols) right += a.W();
      cell.fArea = dng_rect(top, left, bottom, right);
      cell.fSlopeH = right != left ? 1.0f / float(right - left) : 0;
      cell.fInterceptH = -cell.fSlopeH * float(left);
      cell.fSlopeV = bottom != top ? 1.0f / float(bottom - top) : 0;
      cell.fInterceptV = -cell.fSlopeV * float(top);
      cells.push_back(cell);
    }
  }
  return cells;
}

/// The planes of an area of the study image with a margin of one pixel, and the two gradients of each. A thread loads
/// one cell's part of a piece after another into the same memory, which stays in the second-level cache while the cell
/// is studied; the gradients are read inside the margin only, and so come out as those of a wider area would.
class Band {
 public:
  /// Room for `planes` planes of areas of up to `pixels` with their margins, from the engine's heap, which hands back
  /// memory that an earlier measurement faulted in.
  Band(dng_memory_allocator& allocator, size_t pixels, uint32_t planes)
      : fCapacity(SafeUnsignedMult<size_t>(pixels, planes)),
        fMemory(allocator.Allocate(SafeUnsignedMult<size_t>(LevelFloats() + kFloatPlanes * fCapacity, sizeof(float)))) {
  }

  void Load(const dng_image& image, const dng_rect& area, uint32_t planes) {
    fArea = area.Padded(1);
    fStride = fArea.W();
    fPlaneSize = size_t(fArea.PixelCount());
    Require(fPlaneSize * planes <= fCapacity, "Study band too small");
    if (image.GetPixelType() == PixelType::kUint16) {
      // The levels are copied as they stand and made floats as the image would make them, by a vector routine.
      dng_pixel_buffer buffer(fArea, 0, planes, PixelType::kUint16, PlanarConfiguration::kPlanar, Levels());
      image.Get(buffer, EdgeOption::kRepeat);
      const auto planeStep = static_cast<ptrdiff_t>(fPlaneSize);
      gConversionKernels.Convert16To32({Levels(), fStride, planeStep}, {Floats(kSamples), fStride, planeStep},
                                       SizeOf(fArea), planes, UINT16_MAX);
    } else {
      dng_pixel_buffer buffer(fArea, 0, planes, PixelType::kFloat, PlanarConfiguration::kPlanar, Floats(kSamples));
      image.Get(buffer, EdgeOption::kRepeat);
    }
    for (uint32_t p = 0; p < planes; ++p) {
      Filter(p, kDifference, kSmoothing, kGradientsX);
      Filter(p, kSmoothing, kDifference, kGradientsY);
    }
  }

  const float* Sample(uint32_t plane, int32_t row, int32_t col) const { return At(kSamples, plane, row, col); }
  const float* GradientX(uint32_t plane, int32_t row, int32_t col) const { return At(kGradientsX, plane, row, col); }
  const float* GradientY(uint32_t plane, int32_t row, int32_t col) const { return At(kGradientsY, plane, row, col); }

 private:
  /// The float planes of the block, after the levels; the last holds one plane's rows after the first filter.
  enum FloatPlanes : size_t { kSamples, kGradientsX, kGradientsY, kAcross, kFloatPlanes };

  /// The levels take half as many bytes as a float plane, in whole floats.
  size_t LevelFloats() const { return (fCapacity + 1) / 2; }
  uint16_t* Levels() const { return fMemory->Buffer<uint16_t>(); }
  float* Floats(FloatPlanes which) const { return fMemory->Buffer<float>() + LevelFloats() + which * fCapacity; }
  const float* At(FloatPlanes which, uint32_t plane, int32_t row, int32_t col) const {
    return Floats(which) + plane * fPlaneSize + size_t(row - fArea.t) * size_t(fStride) + size_t(col - fArea.l);
  }

  /// Along the rows with `across`, then down the columns with `down`. The rows follow each other without a gap, so
  /// that each filter takes the plane as one long row, from the first sample that it can make to the last: those at the
  /// ends of the rows, which mix the ends of two rows, lie in the margin, where nothing reads them but the second
  /// filter for the margin's own results.
  void Filter(uint32_t plane, std::array<float, 3> across, std::array<float, 3> down, FloatPlanes out) const {
    const auto stride = size_t(fStride);
    float* const samples = Floats(kSamples) + plane * fPlaneSize;
    float* const scratch = Floats(kAcross);
    float* const result = Floats(out) + plane * fPlaneSize;
    gConvolutionKernels.ThreeTapRow32(&samples[1], &scratch[1], uint32_t(fPlaneSize - 2), across);
    const size_t first = stride + 1, end = fPlaneSize - stride - 1;
    gConvolutionKernels.ThreeTapColumn32({&scratch[first], fStride}, &result[first], uint32_t(end - first), down);
  }

  size_t fCapacity;
  std::unique_ptr<dng_memory_block> fMemory;
  dng_rect fArea;
  int32_t fStride = 0;
  size_t fPlaneSize = 0;
};

/// Per tile, for each compared plane: the horizontal shift and weight sums, then the vertical ones.
using TileSums = std::array<double, kMostCompared * 4>;

/// The sums of one cell over some of its rows: for each compared plane a horizontal and a vertical set.
using CellSums = std::array<AberrationSums, kMostCompared * 2>;

template <size_t kPlanes>
void AccumulateCell(const Band& band, const Cell& cell, const dng_rect& area,
                    const std::array<std::vector<float>, kMostPlanes>& offsets, const AberrationLimits& limits,
                    dng_point_real64 centre, CellSums& sums) {
  constexpr size_t kSets = 2 * (kPlanes - 1);
  const std::span<AberrationSums, kSets> cellSums(sums.data(), kSets);
  const float slope = cell.fSlopeH;
  for (int32_t y = area.t; y < area.b; ++y) {
    const float v = float(y) * cell.fSlopeV + cell.fInterceptV;
    const float u = float(area.l) * slope + cell.fInterceptH;
    AberrationRow<kPlanes> row;
    row.fCount = uint32_t(area.W());
    for (uint32_t p = 0; p < kPlanes; ++p) {
      const auto corner = [&](size_t k) { return offsets[p][size_t(cell.fCorners[k])]; };
      const float left = corner(0) + (corner(2) - corner(0)) * v;
      const float right = corner(1) + (corner(3) - corner(1)) * v;
      row.fOffsets[p] = left + (right - left) * u;
      row.fOffsetSteps[p] = (right - left) * slope;
      row.fColors[p] = band.Sample(p, y, area.l);
    }
    for (uint32_t p = 0, compared = 0; p < kPlanes; ++p) {
      if (p == kReference) continue;
      row.fGradientsX[compared] = band.GradientX(p, y, area.l);
      row.fGradientsY[compared++] = band.GradientY(p, y, area.l);
    }
    row.fWeights = {band.GradientX(kReference, y, area.l), band.GradientY(kReference, y, area.l)};
    row.fBasis = {(1 - v) * (1 - u), (1 - v) * u, v * (1 - u), v * u};
    row.fBasisSteps = {-slope * (1 - v), slope * (1 - v), -slope * v, slope * v};
    row.fX = float(centre.h) - float(area.l);
    const float dy = float(centre.v) - float(y);
    row.fY = dy == 0 ? kEpsilon : dy;
    if constexpr (kPlanes == 3) {
      gAberrationKernels.StudyCAAccumulate3(row, limits, cellSums);
    } else {
      gAberrationKernels.StudyCAAccumulate4(row, limits, cellSums);
    }
  }
}

/// Adds a cell's sums to the tiles at its corners.
void AddToTiles(const Cell& cell, const CellSums& cellSums, size_t sets, std::vector<TileSums>& sums) {
  for (size_t set = 0; set < sets; ++set) {
    const size_t compared = set / 2, vertical = set % 2;
    for (size_t k = 0; k < 4; ++k) {
      TileSums& tile = sums[size_t(cell.fCorners[k])];
      tile[compared * 4 + vertical * 2] += cellSums[set].fShifts[k];
      tile[compared * 4 + vertical * 2 + 1] += cellSums[set].fWeights[k];
    }
  }
}

/// Rows of one row of cells, and that row's index.
struct Piece {
  dng_rect fRows;
  int32_t fCellRow;
};

/// Each row of cells in bands of a fixed height: the pieces depend on the grid alone, not on the threads that take
/// them.
std::vector<Piece> Pieces(const std::vector<Cell>& cells, const zv_ca_study_input& input, const dng_rect& bounds) {
  constexpr int32_t kPieceRows = 32;
  std::vector<Piece> pieces;
  for (int32_t i = 0; i <= input.fRows; ++i) {
    const Cell& first = cells[size_t(i) * size_t(input.fCols + 1)];
    const dng_rect rows = dng_rect(first.fArea.t, bounds.l, first.fArea.b, bounds.r) & bounds;
    for (int32_t top = rows.t; top < rows.b; top += kPieceRows) {
      pieces.push_back({dng_rect(top, rows.l, std::min(top + kPieceRows, rows.b), rows.r), i});
    }
  }
  return pieces;
}

float Finite(float value) { return std::isfinite(value) ? value : 0; }

}  // namespace

zv_ca_study_results StudyLateralCA(dng_host& host, const dng_image& study, const zv_ca_study_input& input) {
  const uint32_t planes = study.Planes();
  const dng_rect bounds = study.Bounds();
  const size_t tiles = input.fTiles.size();
  Require(tiles > 0, "zv_stage_study_ca requires at least 1 tile.");
  Require(input.fMeans.size() == tiles, "Mismatched tile sizes.");
  Require(!bounds.IsEmpty(), "Empty bounds");
  Require(planes == 3 || planes == kMostPlanes, "Unexpected planes");
  Require(int64_t(tiles) == int64_t(input.fRows) * input.fCols, "Mismatch num tiles.");

  // Each tile's planes are lifted to the level of its brightest.
  std::array<std::vector<float>, kMostPlanes> offsets;
  for (const dng_vector& mean : input.fMeans) {
    for (uint32_t p = 0; p < planes; ++p) offsets[p].push_back(float(mean.MaxEntry() - mean[p]));
  }
  const zv_function_log_encode_auto_ca& encoding = zv_function_log_encode_auto_ca::Get();
  const AberrationLimits limits = {
      .fLow = input.fFloat ? std::log2(input.fLinearRange) : float(encoding.Evaluate(0x1p-8)),
      .fHigh = input.fFloat ? std::log2(0.98f + input.fLinearRange) : float(encoding.Evaluate(0.98)),
      .fMaxSquaredShift = Square(std::max(4 * float(input.fLevelScale), 1.0f)),
      .fMinGradient = kEpsilon};
  const dng_point_real64 centre((bounds.t + bounds.b - 1) * 0.5, (bounds.l + bounds.r - 1) * 0.5);

  // Each cell's part of each piece runs on any thread from sums of 0, and their sums are added to the tiles afterwards
  // in the pieces' order, so that a picture measures alike on any number of threads.
  const std::vector<Cell> cells = BuildCells(input);
  const std::vector<Piece> pieces = Pieces(cells, input, bounds);
  const size_t cellsPerRow = size_t(input.fCols) + 1;
  std::vector<CellSums> pieceSums(pieces.size() * cellsPerRow, CellSums{});
  // The largest part of a piece that a cell has, with its margins.
  size_t mostPixels = 0;
  for (const Piece& piece : pieces) {
    for (size_t j = 0; j < cellsPerRow; ++j) {
      const dng_rect area = cells[size_t(piece.fCellRow) * cellsPerRow + j].fArea & piece.fRows;
      if (area.NotEmpty()) mostPixels = std::max(mostPixels, size_t(area.Padded(1).PixelCount()));
    }
  }
  const uint32_t threads = host.PerformAreaTaskThreads();
  std::vector<Band> bands;
  bands.reserve(threads);
  for (uint32_t thread = 0; thread < threads; ++thread) bands.emplace_back(host.Allocator(), mostPixels, planes);
  ParallelFor(host, uint32_t(pieceSums.size()), [&](uint32_t item, uint32_t thread) {
    const Piece& piece = pieces[item / cellsPerRow];
    const Cell& cell = cells[size_t(piece.fCellRow) * cellsPerRow + item % cellsPerRow];
    const dng_rect area = cell.fArea & piece.fRows;
    if (area.IsEmpty()) return;
    Band& band = bands[thread];
    band.Load(study, area, planes);
    if (planes == 3) {
      AccumulateCell<3>(band, cell, area, offsets, limits, centre, pieceSums[item]);
    } else {
      AccumulateCell<kMostPlanes>(band, cell, area, offsets, limits, centre, pieceSums[item]);
    }
  });
  std::vector<TileSums> sums(tiles, TileSums{});
  for (size_t item = 0; item < pieces.size(); ++item) {
    for (size_t j = 0; j < cellsPerRow; ++j) {
      AddToTiles(cells[size_t(pieces[item].fCellRow) * cellsPerRow + j], pieceSums[item * cellsPerRow + j],
                 2 * (planes - 1), sums);
    }
  }

  zv_ca_study_results results;
  for (size_t t = 0; t < tiles; ++t) {
    for (uint32_t p = 0, compared = 0; p < planes; ++p) {
      float shiftH = 0, shiftV = 0, weightH = 0, weightV = 0;
      if (p != kReference) {
        const TileSums& s = sums[t];
        weightH = float(s[compared * 4 + 1]);
        weightV = float(s[compared * 4 + 3]);
        shiftH = Finite(float(s[compared * 4]) / std::max(weightH, kEpsilon));
        shiftV = Finite(float(s[compared * 4 + 2]) / std::max(weightV, kEpsilon));
        ++compared;
      }
      results.fShiftsH[p].push_back(shiftH);
      results.fShiftsV[p].push_back(shiftV);
      results.fWeightsH[p].push_back(Finite(weightH));
      results.fWeightsV[p].push_back(Finite(weightV));
    }
  }
  return results;
}
