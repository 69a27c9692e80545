#pragma once

#include "foundation/core/rect.h"
#include "kernels/curve_view.h"
#include "kernels/slot.h"

/// A value for each axis.
struct WarpPoint {
  float fY = 0;
  float fX = 0;
};

/// What mapped positions are clamped to; NaN takes the maximum.
struct WarpBounds {
  WarpPoint fMin;
  WarpPoint fMax;
};

/// Each row multiplies (x, y, 1).
struct ProjectiveMap {
  std::array<float, 3> fXRow{1, 0, 0};
  std::array<float, 3> fYRow{0, 1, 0};
  std::array<float, 3> fDenominatorRow{0, 0, 1};
  float fMinDenominator = 0.1f;
  float fMaxDenominator = 10;
};

/// Scales offsets from `fCentre` by k0 + k1 r^2, and adds them to `fOutputCentre`.
struct RadialMap {
  float fK0 = 1;
  float fK1 = 0;
  WarpPoint fCentre;
  WarpPoint fOutputCentre;
  /// Multiplies the horizontal offset within r.
  float fAspect = 1;
  float fMaxRadiusSquared = 1;
};

/// Scales offsets from `fCentre` by a function of their length, both after `fScale` and before `fOutputScale`.
struct RadialTableMap {
  WarpPoint fCentre;
  WarpPoint fScale;
  WarpPoint fOutputScale;
  /// Over the lengths 0 to 1.
  CurveView fRatios;
};

/// A block of `fTaps` x `fTaps` weights, row by row, for each pair of phases. 16-bit weights are 2.14.
template <typename Weight>
struct WindowWeights {
  const Weight* fBlocks = nullptr;
  uint32_t fTaps = 4;
  uint32_t fPhases = 32;
  int32_t fRowPhaseStep = 0;
  int32_t fColPhaseStep = 0;
};

/// The samples that a resampler may read; windows are moved inside them. Bounds smaller than a window raise.
template <typename T>
struct WarpSource {
  /// Starts at the top left of the bounds.
  StackView<const T> fSamples;
  dng_rect fBounds;
};

/// A radial warp with a scale of its own for each plane.
struct RadialWarpParams {
  /// The destination, relative to the optical centre.
  dng_rect fArea;
  /// A table of source-to-destination ratios over the squared radius for each plane; a plane with none is left alone.
  std::span<const float* const> fRatios;
  int32_t fMaxRatioIndex = 8191;
  /// Takes x^2 + `fAspect` y^2 to a place in the tables.
  float fRadiusScale = 0;
  float fAspect = 1;
  /// Where the window of the optical centre starts: the centre, less the kernel's radius, plus 1.
  WarpPoint fOffset;
};

// Positions are two planes, the rows and then the columns, in source pixels.
namespace portable {

/// Gives each sample its own position, the first being `origin`.
void FillCoordinates32(PlaneSet<float, 2> positions, AreaSize size, dng_point origin);

void WarpCoordinatesProjective32(PlaneSet<float, 2> positions, AreaSize size, const WarpBounds& bounds,
                                 const ProjectiveMap& map);
void WarpCoordinatesRadial32(PlaneSet<float, 2> positions, AreaSize size, const WarpBounds& bounds,
                             const RadialMap& map);
void RadialWarpCoordinates32(PlaneSet<float, 2> positions, AreaSize size, const WarpBounds& bounds,
                             const RadialTableMap& map);

/// With a scale of exactly 1 the centres are not used, and positions are only clamped.
void WarpCoordinatesScale32(PlaneSet<float, 2> positions, AreaSize size, const WarpBounds& bounds, float scale,
                            WarpPoint centre, WarpPoint outputCentre);

/// A window starts `tapOffset` samples from the whole part of its position. Only the 16-bit form clamps its results.
void WarpResample16(PlaneSet<const float, 2> positions, const WarpSource<int16_t>& src, StackView<int16_t> dst,
                    AreaSize size, uint32_t planes, const WindowWeights<int16_t>& weights, int32_t tapOffset);
void WarpResample32(PlaneSet<const float, 2> positions, const WarpSource<float>& src, StackView<float> dst,
                    AreaSize size, uint32_t planes, const WindowWeights<float>& weights, int32_t tapOffset);

/// The float form limits its results to 1, but not to 0.
void RadialWarp16(const WarpSource<int16_t>& src, StackView<int16_t> dst, const RadialWarpParams& params,
                  const WindowWeights<int16_t>& weights);
void RadialWarp32(const WarpSource<float>& src, StackView<float> dst, const RadialWarpParams& params,
                  const WindowWeights<float>& weights);

}  // namespace portable

struct WarpKernels {
  KERNEL_SLOT(174, RadialWarp16);
  KERNEL_SLOT(175, RadialWarp32);
  KERNEL_SLOT(216, FillCoordinates32);
  KERNEL_SLOT(217, WarpResample16);
  KERNEL_SLOT(218, WarpResample32);
  KERNEL_SLOT(219, WarpCoordinatesProjective32);
  KERNEL_SLOT(220, WarpCoordinatesRadial32);
  KERNEL_SLOT(221, WarpCoordinatesScale32);
  KERNEL_SLOT(222, RadialWarpCoordinates32);
};

extern const WarpKernels& gWarpKernels;
