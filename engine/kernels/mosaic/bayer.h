#pragma once

#include "kernels/slot.h"

/// Differences between a green sample and the greens two samples away. Other samples hold nothing of use.
template <typename T>
struct BayerGradients {
  /// To the right, and to both sides.
  PlaneView<T> fRight;
  PlaneView<T> fHorizontal;
  /// Downward, and both ways.
  PlaneView<T> fDown;
  PlaneView<T> fVertical;
};

/// How green is interpolated where an edge runs neither along the rows nor along the columns.
struct BayerDirectionParams {
  /// An edge within this many degrees of an axis takes the estimate along that axis.
  float fThreshold = 22.5f;
  /// Takes the angles between the thresholds to 0..1.
  float fScale = 1.0f / 45;
  /// The largest weight of the refinement; 0 turns it off.
  float fAmplitude = 0;
  /// Below 0.5, the blend is even over the middle angles and moves only within this share of either end.
  float fMid = 0.5f;
};

/// How far a refined estimate may lie from the first one.
struct BayerRefineLimits {
  float fBelow = 750.0f / 65535;
  float fAbove = 1500.0f / 65535;
};

// The steps of the full-quality demosaic, in order. `firstIsGreen` tells the colour of the area's first sample.
// "Own" is the colour of the first row's other samples, "other" that of the second row's; the kernels exchange the two
// from row to row. No destination may overlap a source.
namespace portable {

/// `laplacians` receives the sizes of the horizontal and the vertical second difference. Margin 2.
void BayerGradients32(PlaneView<const float> cfa, const BayerGradients<float>& gradients, PlaneSet<float, 2> laplacians,
                      AreaSize size);

/// The spread of five of those, along the row for the first and down the column for the second. Margin 2.
void LaplacianDeviation32(PlaneSet<const float, 2> laplacians, PlaneSet<float, 2> deviations, AreaSize size);

/// Completes the green plane. `weight` receives, at red and blue samples, the weight of the refinement, and 0 at green
/// ones. Margin 3.
void BayerDirectionalGreen32(PlaneView<const float> cfa, const BayerGradients<const float>& gradients,
                             PlaneSet<const float, 2> deviations, PlaneView<float> green, PlaneView<float> weight,
                             AreaSize size, bool firstIsGreen, const BayerDirectionParams& params);

/// Completes the planes own and other from their differences to green. Margin 1.
void BayerRedBlueFromGreen32(PlaneView<const float> cfa, PlaneView<const float> green, PlaneSet<float, 2> dst,
                             AreaSize size, bool firstIsGreen);

/// Copies the planes own, green and other, refining the two estimates at red and blue samples. Margin 2.
void BayerRefineAtColorSites32(PlaneSet<const float, 3> src, PlaneView<const float> weight, PlaneSet<float, 3> dst,
                               AreaSize size, bool firstIsGreen, BayerRefineLimits limits);

/// Copies the planes red, green and blue, refining the two estimates at green samples. Margin 2.
void BayerRefineAtGreenSites32(PlaneSet<const float, 3> src, PlaneView<const float> weight, PlaneSet<float, 3> dst,
                               AreaSize size, bool firstIsGreen, BayerRefineLimits limits);

}  // namespace portable

struct BayerKernels {
  KERNEL_SLOT(4, BayerGradients32);
  KERNEL_SLOT(5, LaplacianDeviation32);
  KERNEL_SLOT(6, BayerDirectionalGreen32);
  KERNEL_SLOT(7, BayerRedBlueFromGreen32);
  KERNEL_SLOT(8, BayerRefineAtColorSites32);
  KERNEL_SLOT(9, BayerRefineAtGreenSites32);
};

extern const BayerKernels& gBayerKernels;
