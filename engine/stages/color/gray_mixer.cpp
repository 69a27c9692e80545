/*
 * Turns a colour picture into a grey one with a weight that depends on each pixel's hue. The band
 * sliders become weights when the stage is built, the weights become a sampled curve over the hue
 * circle, and the kernel reads that curve for each area. The inverse function retraces the same
 * mapping from a weight back to a slider position, so both directions share the neutral weights
 * and the bend.
 */
#include "stages/color/gray_mixer.h"

#include <array>

#include "foundation/core/scalar.h"
#include "foundation/math/curves.h"
#include "kernels/color/hue.h"
#include "render/pipe/pipe.h"
#include "settings/adjust/adjust_params.h"
#include "stages/color/hue_table.h"

namespace {

/// With the sliders at rest, the grey is the luminance.
constexpr std::array<double, kHueBandCount> kNeutralWeights = {0.288086, 0.644043, 0.940674, 0.83195,
                                                               0.711914, 0.118652, 0.16805,  0.288086};
constexpr double kLowestWeight = -2;
constexpr double kLargestRise = 2.25;

/// Sliders of dark hues move more gently around their middle.
double BendOf(double neutralWeight) { return (1 - Square(neutralWeight) / 2) / 2; }

zv_hue_points GrayWeights(const zv_adjust_params& adjust) {
  zv_hue_points points = MixerHuePoints(adjust, Setting::kGrayMixerRed, 100);
  for (size_t band = 0; band < kHueBandCount; ++band) {
    const double neutral = kNeutralWeights[band];
    // A neutral weight of 0.118652 gives a bend of about 0.496, and 0.940674 one of about 0.279.
    const double position = CompressSignedValue(Clamp(points[band].fValue, -1, 1), BendOf(neutral));
    points[band].fValue = QuadraticInterpolate(position, kLowestWeight, neutral, neutral + kLargestRise);
  }
  return points;
}

class zv_stage_GrayMixer final : public zv_pipe_stage {
 public:
  explicit zv_stage_GrayMixer(const zv_adjust_params& adjust)
      : zv_pipe_stage({.fPlanes = 1, .fSupports32 = true, .fRangeMode = RangeMode::kUnitToUnit}),
        fWeights(GrayWeights(adjust)) {}

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const StackView<float> image = buffer.Samples(area);
    // The first source plane is also the destination, so the grey overwrites it.
    gHueKernels.HueWeightedGray32(image, image[0], SizeOf(area), fWeights.View());
  }

 private:
  zv_hue_table fWeights;
};

}  // namespace

void AppendStage_GrayMixer(zv_pipe& pipe, const zv_adjust_params& adjust) { pipe.Append<zv_stage_GrayMixer>(adjust); }

double GrayMixerValueForWeight(size_t band, double weight) {
  const double neutral = kNeutralWeights.at(band);
  const double position = InverseQuadraticInterpolate(Clamp(weight, kLowestWeight, kLargestRise), kLowestWeight,
                                                      neutral, neutral + kLargestRise);
  // GrayWeights bends first and interpolates second, so the bend is undone last here.
  return InverseQuadraticBendRepeated(position, BendOf(neutral));
}
