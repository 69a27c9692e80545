#pragma once

#include "kernels/levels.h"
#include "kernels/slot.h"

/// A line over log levels at or below the tone map's middle level, and another above it.
struct ToneMapLines {
  struct Line {
    float fSlope = 0;
    float fIntercept = 0;
  };
  Line fBelow;
  Line fAbove;
};

/// Levels are log2(luminance + `fLogOffset`). The kernels derive the rest from the amounts: the detail gain, the
/// share of the lift, and the amounts' magnitudes and clamped values.
struct ToneMapParams {
  float fLogOffset = 0;
  /// Darkening fades out toward this level, as brightening does toward 0.
  float fBlackLog = 0;
  float fMid = 0;
  /// Acts on the low end and on positive offsets.
  float fAmountA = 0;
  /// Acts on the high end and on negative offsets; the stage passes its second amount negated.
  float fAmountB = 0;
  float fStrength = 0;
  float fLift = 0;
  /// From 0 at the low end to 1 at the high end.
  ToneMapLines fPosition;
  /// What level plus offset would be without detail.
  ToneMapLines fBase;
  /// The detail gain is the strength times this line of (a - b) / 2, held within 1..2.
  float fContrastSlope = -1;
  float fContrastOffset = 2;
  float fFade = 0;
  /// The smallest luminance or amount that is divided by.
  float fFloor = 0;
};

/// Per-pixel additions to the amounts and the strength, each rolled off into -2..2. A null plane counts as 0.
struct LocalToneMapAmounts {
  PlaneView<const float> fAmountA;
  PlaneView<const float> fAmountB;
  PlaneView<const float> fStrength;
};

/// Takes the index of a full-size sample to a position in the reduced planes.
struct ReducedAxis {
  /// The index of the area's first sample.
  int32_t fFirst = 0;
  float fScale = 1;
  float fOffset = 0;
  /// The planes must hold the positions from one below the first to two above the second of these.
  float fMin = 0;
  float fMax = 0;
};

struct JointUpsampleParams {
  ReducedAxis fRows;
  ReducedAxis fCols;
  /// 4 x 4 spatial weights for each pair of row and column phases.
  const float* fWeights = nullptr;
  ptrdiff_t fRowPhaseStep = 0;
  ptrdiff_t fColPhaseStep = 0;
  int32_t fSubdivisions = 1;
  /// The least that a difference between the guides reduces a tap's weight to.
  float fMinWeight = 0;
};

/// The guides of the tone mask's enlargement: luminances, held within 0..2^120, as log2(luminance + `fOffset`).
struct ToneGuideParams {
  /// A coarse guide is the mean luminance of a block of `fScale` by `fScale` pixels.
  uint32_t fScale = 1;
  float fOffset = 0;
};

namespace portable {

/// Scales each pixel to a new luminance, found from its level and its offset in the tone mask. `levels`, unless it is
/// null, holds each pixel's level, log2(luminance + `fLogOffset`), as `ToneGuides32` gives it with that offset.
void ToneMapApply32(PlaneSet<float, 3> image, PlaneView<const float> offsets, PlaneView<const float> levels,
                    AreaSize size, const ToneMapParams& params);

/// `ToneMapApply32` on levels, each pixel then limited to 1 as an exposure that does nothing else limits it, with
/// `minSpan` the exposure's: the very samples of converting, both steps and converting back.
void ToneMapApplyLimited16(const Levels16& levels, PlaneView<const float> offsets, PlaneView<const float> given,
                           AreaSize size, const ToneMapParams& params, float minSpan);

/// Leaves no channel below 0. With `maskOnly`, all three planes receive the new luminance, at most 1.
void ToneMapApplyLocal32(PlaneSet<float, 3> image, PlaneView<const float> offsets, AreaSize size,
                         const ToneMapParams& params, const LocalToneMapAmounts& local, bool maskOnly);

/// Enlarges `reducedData`, preferring the taps at which `reducedGuide` resembles the full-size guide.
/// Both reduced views start at position (0, 0). `dst` may be `guide`.
void JointBilateralUpsample32(PlaneView<const float> guide, PlaneView<const float> reducedGuide,
                              PlaneView<const float> reducedData, PlaneView<float> dst, AreaSize size,
                              const JointUpsampleParams& params);

/// Into `fine`, the guide of each pixel of `rgb`; into `coarse`, that of each block of `blocks`, the first block at its
/// first pixel. `coarseSize` counts blocks. Either area may be empty; `fine` may be the first plane of `rgb`, which the
/// blocks may then share.
void ToneGuides32(PlaneSet<const float, 3> rgb, PlaneView<float> fine, AreaSize fineSize,
                  PlaneSet<const float, 3> blocks, PlaneView<float> coarse, AreaSize coarseSize,
                  const ToneGuideParams& params);

}  // namespace portable

struct ToneMapKernels {
  KERNEL_SLOT(224, JointBilateralUpsample32);
  KERNEL_SLOT(232, ToneMapApply32);
  KERNEL_SLOT(233, ToneMapApplyLocal32);
  KERNEL_SLOT(268, ToneGuides32);
  KERNEL_SLOT(360, ToneMapApplyLimited16);
};

extern const ToneMapKernels& gToneMapKernels;
