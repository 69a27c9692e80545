/*
 * Appends stages that scale float samples, subtract a black level or pin to 0..1. Exposure is a
 * scale, and black subtraction is a table stage. Pinning has no code of its own, as the pipe does
 * it on account of the stage's range mode.
 */
#include "render/stages/range.h"

#include <cmath>
#include <utility>

#include "render/pipe/pipe.h"
#include "render/stages/functions.h"
#include "render/stages/table.h"

namespace {

/// Its range mode is all there is to it.
class zv_stage_pin_overrange final : public zv_pipe_stage {
 public:
  explicit zv_stage_pin_overrange(uint32_t planes)
      : zv_pipe_stage({.fPlanes = planes,
                       .fSupports16 = Samples16::kEither,
                       .fSupports32 = true,
                       .fRangeMode = RangeMode::kUnitToUnit}) {}

  // Has to exist because the stage declares 16-bit support, but there is nothing to do: such
  // samples cannot leave the range.
  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16&, const dng_rect&) override {}
  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32&, const dng_rect&) override {}
};

class zv_stage_ScaleReal32 final : public zv_pipe_stage {
 public:
  zv_stage_ScaleReal32(uint32_t planes, float scale)
      : zv_pipe_stage({.fPlanes = planes, .fSupports32 = true}), fScale(scale) {}

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    MapSamples(buffer.Samples(area), SizeOf(area), fPlanes, [scale = fScale](float x) { return x * scale; });
  }

 private:
  float fScale;
};

}  // namespace

void AppendStage_PinOverrange(zv_pipe& pipe, uint32_t planes) { pipe.Append<zv_stage_pin_overrange>(planes); }

void AppendStage_ScaleReal32(zv_pipe& pipe, uint32_t planes, float scale) {
  pipe.Append<zv_stage_ScaleReal32>(planes, scale);
}

// Each stop doubles the samples: 2 stops multiply by 4, and -1 stop halves.
void AppendStage_SimpleExposure(zv_pipe& pipe, uint32_t planes, double stops) {
  AppendStage_ScaleReal32(pipe, planes, static_cast<float>(std::exp2(stops)));
}

// The function and the table range must agree: without clamping, a unit-range table would still
// cut off what lies outside 0..1. A black level of 0.2 takes a sample of 0.6 to 0.5.
void AppendStage_AffineToLinear(zv_pipe& pipe, uint32_t planes, double blackLevel, bool clamp) {
  AppendStage_1dFunction(pipe, zv_affine_to_linear_function(blackLevel, clamp), planes,
                         clamp ? TableRange::kUnit : TableRange::kOverRange);
}

// The caller's variables are changed as the stages are appended: exchange hands over the old value
// and resets it in one step. A black level below 0 is neither applied nor cleared.
void AppendPendingStages(zv_pipe& pipe, double& pendingBlack, bool& pendingPin, uint32_t planes) {
  if (pendingBlack > 0) AppendStage_AffineToLinear(pipe, planes, std::exchange(pendingBlack, 0.0), /*clamp=*/true);
  if (std::exchange(pendingPin, false)) AppendStage_PinOverrange(pipe, planes);
}
