#pragma once

#include "kernels/curve_view.h"
#include "kernels/levels.h"
#include "kernels/slot.h"

class dng_1d_table;

/// The steps of the exposure adjustment, in the order of the fields that follow `fMinSpan`. Up to the lift, each moves
/// a pixel's smallest and largest channel and keeps the middle one at its place between them.
struct ExposureParams {
  /// The smallest difference between channels that is divided by.
  float fMinSpan = 1e-6f;
  float fGain = 1;
  /// Below 1, highlights are compressed: v (v knee / shoulder + 1) / (v knee + 1). Values are then limited to 1.
  float fKnee = 1;
  float fShoulder = 1;
  /// May be null. The kernels with curves use it only with a knee above 1.
  const dng_1d_table* fRolloff = nullptr;
  /// Above 1, the square of the slope that black is given.
  float fLift = 1;
};

/// Any may be null. The first and the last scale all channels by what they do to the mean (r + 2g + b) / 4.
struct ExposureCurves {
  const dng_1d_table* fWhites = nullptr;
  /// Used only when all three are given.
  std::array<const dng_1d_table*, 3> fChannels{};
  const dng_1d_table* fBlackLift = nullptr;
};

/// Any gain from this one on keeps distinct levels apart, as normal floats a level's step apart.
inline constexpr float kLeastLevelGain = 0x1p-64f;

namespace portable {

/// Does not use the knee or the shoulder.
void ExposureHighlights32(PlaneSet<float, 3> image, AreaSize size, const ExposureParams& params);

void ExposureCurves32(PlaneSet<float, 3> image, AreaSize size, const ExposureParams& params,
                      const ExposureCurves& curves);

/// The two above on 16-bit levels.
void ExposureHighlights16(const Levels16& levels, AreaSize size, const ExposureParams& params);
void ExposureCurves16(const Levels16& levels, AreaSize size, const ExposureParams& params,
                      const ExposureCurves& curves);

/// For `ExposureRolledOff16`: the rolled-off value, once gained, of each level whose place on the rolloff's `curve`
/// lies in the cells `firstCell` to `endCell` - 1, into `rolledOff[level]`; the last cell takes the end of the curve
/// too. `curve.fSamples` holds only the samples from that of `firstCell` to that of `endCell`, and the repeated last
/// one after it where `endCell` is the curve's last, so that the pieces of a table can each sample their own cells and
/// expand their own levels at once.
void ExpandRollOff32(float gain, CurveView curve, int32_t firstCell, int32_t endCell, float* rolledOff);
/// `ExposureHighlights16` where the gain is at most 1, the lift at most 1 and the rolloff given: the very samples,
/// with the ends' values of all 65536 levels taken from `rolledOff`. The gain must not be so small that two levels
/// meet once gained (`kLeastLevelGain`).
void ExposureRolledOff16(const Levels16& levels, AreaSize size, const ExposureParams& params, const float* rolledOff);
/// `ExposureCurves16` without curves, where the highlights are compressed, the gain is as for `ExposureRolledOff16`,
/// the lift at most 1 and the knee at most 1 or the rolloff null: the very samples.
void ExposureCompressed16(const Levels16& levels, AreaSize size, const ExposureParams& params);

/// A mask value of 1 adds four stops. Raises `kErrorProgram` for a null mask.
void ExposureCurvesMasked32(PlaneSet<float, 3> image, PlaneView<const float> mask, AreaSize size,
                            const ExposureParams& params, const ExposureCurves& curves);

}  // namespace portable

struct ExposureKernels {
  KERNEL_SLOT(229, ExposureHighlights32);
  KERNEL_SLOT(230, ExposureCurves32);
  KERNEL_SLOT(231, ExposureCurvesMasked32);
  KERNEL_SLOT(276, ExposureHighlights16);
  KERNEL_SLOT(277, ExposureCurves16);
  KERNEL_SLOT(278, ExpandRollOff32);
  KERNEL_SLOT(279, ExposureRolledOff16);
  KERNEL_SLOT(310, ExposureCompressed16);
};

extern const ExposureKernels& gExposureKernels;
