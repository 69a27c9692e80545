/*
 * Appends to a pipe the stage that makes noise equally strong at every brightness, or the one that
 * undoes this. The exact way runs the curve's formula on float samples, with the input and output
 * encodings swapped for the way back; otherwise stages built from the curve object do the work.
 * Both directions need the same curve, or the pixels do not return to their old values.
 */
#include "stages/noise/flat_noise.h"

#include <cmath>
#include <limits>

#include "render/pipe/pipe.h"
#include "render/stages/table.h"
#include "stages/noise/noise_curves.h"

namespace {

/// y = sqrt(slope x + toe^2) - toe, mirrored below black.
class zv_stage_apply_flat_noise final : public zv_pipe_stage {
 public:
  zv_stage_apply_flat_noise(const zv_flatten_raw_noise_curve& curve, FlatNoiseDirection direction, bool overRange)
      : zv_pipe_stage({.fPlanes = 3,
                       .fSupports32 = true,
                       .fRangeMode = overRange ? RangeMode::kAnyToAny : RangeMode::kUnitToUnit}),
        fForward(direction == FlatNoiseDirection::kFlatten),
        fSlope(static_cast<float>(4 * Square(curve.Norm()) / curve.Noise().Scale())),
        fToe(static_cast<float>(2 * curve.Norm() * std::sqrt(curve.Noise().Offset()) / curve.Noise().Scale())),
        fFrom(fForward ? curve.Input() : curve.Output()),
        fTo(fForward ? curve.Output() : curve.Input()) {}

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    if (fForward) {
      Map(buffer, area, [slope = fSlope, toe = fToe](float x) { return std::sqrt(slope * x + toe * toe) - toe; });
    } else {
      // Solves the forward formula for x. With a slope of 8 and a toe of 1, an x of 1 gives
      // sqrt(9) - 1 = 2, and 2 * (2 + 2) / 8 is 1 again.
      Map(buffer, area, [scale = 1 / fSlope, toe = fToe](float y) { return y * (y + 2 * toe) * scale; });
    }
  }

 private:
  void Map(zv_pipe_buffer_32& buffer, const dng_rect& area, auto curve) const {
    constexpr float kLargest = std::numeric_limits<float>::max();
    const bool pins = fRangeMode == RangeMode::kUnitToUnit;
    const float low = pins ? 0 : -kLargest, high = pins ? 1 : kLargest;
    const auto decode = fFrom.InputMap(), encode = fTo.OutputMap();
    MapSamples(buffer.Samples(area), SizeOf(area), fPlanes, [=](float sample) {
      const float x = decode(sample);
      // The curve sees only magnitudes and the sign is put back after it, since far below black
      // the root would have no real value.
      return Clamp(encode(std::copysign(curve(std::abs(x)), x)), low, high);
    });
  }

  // Must stay declared before fFrom and fTo, whose initialisers read it.
  bool fForward;
  float fSlope;
  float fToe;
  zv_nonlinear_curve_params fFrom;
  zv_nonlinear_curve_params fTo;
};

}  // namespace

void AppendStage_ApplyFlatNoise(zv_pipe& pipe, const zv_flatten_raw_noise_curve& curve, FlatNoiseDirection direction,
                                const zv_flat_noise_options& options) {
  if (options.fExact) {
    pipe.Append<zv_stage_apply_flat_noise>(curve, direction, options.fOverRange);
  } else if (direction == FlatNoiseDirection::kFlatten) {
    AppendStage_1dFunction(pipe, curve, 3);
  } else {
    AppendStage_InverseFunction(pipe, curve, 3);
  }
}
