#pragma once

// The merge of the two pixel lattices of Fujifilm's dual-sensitivity sensors: a sensitive one (S) and one that keeps
// the highlights (R). Each has been demosaiced into a three-plane, 16-bit image; the merge takes S where it is not
// near clipping and blends towards R above, once S is made linear against R and R's colours brought to S's.

#include <cstdint>
#include <memory>

#include "foundation/math/matrix.h"

class dng_host;
class dng_image;

struct zv_fuji_sr_params {
  double fFractionThreshold = 0.8;  ///< Below this level a pixel counts as dark.
  double fFractionLimit = 0.999;    ///< With more of S dark than this, nothing is merged.
  double fRFloor = 0.9;             ///< R's brightest sample is taken as at least this.
  bool fRSmoothing = false;
  dng_matrix fColorMatrix = dng_matrix(3, 3);  ///< From R's colours to S's.
  int32_t fROffsetRows = 0;                    ///< A whole-pixel shift of R.
  int32_t fROffsetCols = 0;
  double fDefaultRatio = 12;  ///< Of S's sensitivity to R's, where it cannot be measured.
  double fRatioMinimum = 6;
  double fRatioMaximum = 24;
  double fLinearFitLimit = 0.5;  ///< The S level up to which the ratio is measured.
  double fCurveLimit = 0.9;      ///< The S level at which the linearising curve ends.
  double fSlopeFloor = 0.33;     ///< The curve's slope never falls below this much of its slope at 0.
};

// Each takes both images and returns the merged one; the other is freed. `downScaled` says that the render is not at
// full size, where R is neither smoothed nor shifted.
std::unique_ptr<dng_image> FujiMergeStage3SR(dng_host& host, std::unique_ptr<dng_image> s, std::unique_ptr<dng_image> r,
                                             bool downScaled);
std::unique_ptr<dng_image> FujiMergeStage3S3Pro(dng_host& host, std::unique_ptr<dng_image> s,
                                                std::unique_ptr<dng_image> r, bool downScaled);
std::unique_ptr<dng_image> FujiMergeStage3S5Pro(dng_host& host, std::unique_ptr<dng_image> s,
                                                std::unique_ptr<dng_image> r, bool downScaled);
/// For the EXR sensors, which say neither which lattice is the sensitive one nor by how much: both are measured.
/// `unmerged` is set, and `first` returned as it is, when the two are too close in level for a merge.
std::unique_ptr<dng_image> FujiMergeStage3Measured(dng_host& host, std::unique_ptr<dng_image> first,
                                                   std::unique_ptr<dng_image> second, bool downScaled, bool& unmerged);

std::unique_ptr<dng_image> FujiMergeStage3(dng_host& host, std::unique_ptr<dng_image> s, std::unique_ptr<dng_image> r,
                                           const zv_fuji_sr_params& params);

// The steps of the merge.

/// The share of pixels whose three planes all lie below `threshold`; 0 for an empty image.
double FujiFractionBelow(dng_host& host, const dng_image& image, double threshold);
/// Scales every sample by `factor`, in 8.8 fixed point.
void FujiScaleS(dng_host& host, dng_image& s, double factor);
/// Brings R's colours to S's and normalises it to its brightest sample; smooths and shifts it as the parameters say.
void FujiProcessR(dng_host& host, std::unique_ptr<dng_image>& r, const zv_fuji_sr_params& params);
/// Measures S against R, maps S through a curve that makes it linear in R, and returns the level of R, as a fraction
/// of white, that S's white now stands for.
double FujiLinearizeS(dng_host& host, dng_image& s, const dng_image& r, const zv_fuji_sr_params& params);
/// Scales S by `x` and blends it towards R where S is near clipping.
void FujiMergeSR(dng_host& host, dng_image& s, const dng_image& r, double x);
