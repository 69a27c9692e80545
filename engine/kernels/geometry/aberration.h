#pragma once

#include "kernels/slot.h"

struct WarpPointPair {
  float fV = 0;
  float fH = 0;
};

/// One row of a study of lateral chromatic aberration. The second colour is the reference, and each of the others is
/// compared with it along a gradient of its own.
template <size_t kColors>
struct AberrationRow {
  std::array<const float*, kColors> fColors{};
  std::array<const float*, kColors - 1> fGradientsX{};
  std::array<const float*, kColors - 1> fGradientsY{};
  /// Their squares weight the horizontal and the vertical equations.
  std::array<const float*, 2> fWeights{};
  uint32_t fCount = 0;

  /// Added to the colours; the first pixel's, and the change from pixel to pixel.
  std::array<float, kColors> fOffsets{};
  std::array<float, kColors> fOffsetSteps{};
  /// The fit's basis functions, likewise.
  std::array<float, 4> fBasis{};
  std::array<float, 4> fBasisSteps{};
  /// The first pixel's offset from the optical centre; `fX` falls by 1 from pixel to pixel.
  float fX = 0;
  float fY = 0;
};

struct AberrationLimits {
  /// A pixel counts only when all its colours lie within these.
  float fLow = 0;
  float fHigh = 1;
  /// An equation counts only when its squared displacement is below this.
  float fMaxSquaredShift = 0;
  float fMinGradient = 0;
};

/// For each basis function, the sums of it times the weighted displacement and times the weight.
struct AberrationSums {
  std::array<float, 4> fShifts{};
  std::array<float, 4> fWeights{};
};

/// Per-plane shifts at the nodes of an evenly spaced grid, row by row, in pixels.
struct ShiftGrid {
  const float* fShiftsV = nullptr;
  const float* fShiftsH = nullptr;
  int32_t fRows = 1;
  int32_t fCols = 1;
  /// The first node; the steps from node to node are the reciprocals of these scales, or none where they are 0.
  WarpPointPair fFirst;
  float fScaleV = 0;
  float fScaleH = 0;
  /// The results are held within, the lower bound winning.
  float fTop = 0, fBottom = 0, fLeft = 0, fRight = 0;
};

// Add the row to the sums: a horizontal and then a vertical set for each compared colour.
namespace portable {

void StudyCAAccumulate3(const AberrationRow<3>& row, const AberrationLimits& limits, std::span<AberrationSums, 4> sums);
void StudyCAAccumulate4(const AberrationRow<4>& row, const AberrationLimits& limits, std::span<AberrationSums, 6> sums);

/// Moves each position, the rows and then the columns, by the shifts interpolated between the grid's nodes. Beyond the
/// outer nodes the shifts are theirs.
void ShiftPositionsByGrid32(PlaneSet<float, 2> positions, AreaSize size, const ShiftGrid& grid);

}  // namespace portable

struct AberrationKernels {
  KERNEL_SLOT(227, StudyCAAccumulate3);
  KERNEL_SLOT(228, StudyCAAccumulate4);
  KERNEL_SLOT(266, ShiftPositionsByGrid32);
};

extern const AberrationKernels& gAberrationKernels;
