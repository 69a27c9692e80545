#pragma once

#include "kernels/slot.h"

/// A neighbour's weight is (1 + 0.2 c d^2)^3 for a difference d and a negative coefficient c, until that reaches 0.
struct RangeSmoothParams {
  /// The source needs this margin in the directions of the filter.
  int32_t fRadius = 0;
  /// For the guide and the two smoothed planes.
  std::array<float, 3> fCoefficients{};
};

/// Multiplies the coefficients by `fBase` at the centre, moving to 1 where the squared distance times `fSlope` is 1.
struct SpatialTightening {
  float fSlope = 0;
  float fBase = 1;
};

/// Neighbours that differ by 1 / `fScale` or more take no part; `fStrength` blends the mean in.
struct BiweightParams {
  float fScale = 0;
  float fStrength = 1;
};

// Means that keep edges, by giving little weight to neighbours that differ. Where the source has three planes, the
// first only guides, and the other two are smoothed into the destination, which must lie elsewhere.
namespace portable {

/// Each plane has weights of its own: the product of the guide's, its own, and one for the distance in samples.
void GuidedBilateralRows32(PlaneSet<const float, 3> src, PlaneSet<float, 2> dst, AreaSize size,
                           const RangeSmoothParams& params, float spatialCoefficient);
void GuidedBilateralColumns32(PlaneSet<const float, 3> src, PlaneSet<float, 2> dst, AreaSize size,
                              const RangeSmoothParams& params, float spatialCoefficient);

/// Both planes share one weight, from the sum of the three squared differences.
void RangeWeightedSmoothRows32(PlaneSet<const float, 3> src, PlaneSet<float, 2> dst, AreaSize size,
                               const RangeSmoothParams& params, SpatialTightening spatial);
void RangeWeightedSmoothColumns32(PlaneSet<const float, 3> src, PlaneSet<float, 2> dst, AreaSize size,
                                  const RangeSmoothParams& params, SpatialTightening spatial);

/// The same along the row, the column and both diagonals at once, clamped to 0..1.
void StarRangeSmooth32(PlaneSet<const float, 3> src, PlaneSet<float, 2> dst, AreaSize size,
                       const RangeSmoothParams& params);

// The rest filter one row over 3 x 3 samples.

void BiweightSmooth32(PlaneView<const float> src, float* dst, uint32_t count, BiweightParams params);

/// `scales` are the reciprocals of the largest differences, for the guide and the two planes.
void GuidedBiweightChroma32(PlaneSet<const float, 3> src, std::array<float*, 2> dst, uint32_t count,
                            std::array<float, 3> scales);

/// Takes the local slope out of the neighbours first, so that gradients stay as they are.
void PlaneFitRangeFilter32(PlaneView<const float> src, float* dst, uint32_t count, BiweightParams params);

/// The same over the eight nearest samples of the same colour in a Bayer mosaic, clamped to 0..1 (a NaN to 1).
/// Needs a margin of 2.
void PlaneFitRangeFilterMosaic32(PlaneView<const float> src, float* dst, uint32_t count, BiweightParams params,
                                 bool firstIsGreen);

}  // namespace portable

struct SmoothKernels {
  KERNEL_SLOT(132, BiweightSmooth32);
  KERNEL_SLOT(133, GuidedBiweightChroma32);
  KERNEL_SLOT(134, PlaneFitRangeFilter32);
  KERNEL_SLOT(135, PlaneFitRangeFilterMosaic32);
  KERNEL_SLOT(180, GuidedBilateralRows32);
  KERNEL_SLOT(181, GuidedBilateralColumns32);
  KERNEL_SLOT(182, RangeWeightedSmoothRows32);
  KERNEL_SLOT(183, RangeWeightedSmoothColumns32);
  KERNEL_SLOT(184, StarRangeSmooth32);
};

extern const SmoothKernels& gSmoothKernels;
