/*
 * Appends the stages that encode linear samples nonlinearly and decode them again. Over-range
 * samples go through the formula one by one in float, while the unit range uses a table built from
 * a function that knows the black levels. Decoding inverts that same function, so it undoes the
 * encoding only when given the same options.
 */
#include "render/stages/nonlinear.h"

#include "foundation/color/nonlinear.h"
#include "render/pipe/pipe.h"

namespace {

// Serves both directions. With the curve as a template argument, each instance calls a fixed
// function, which the compiler can inline into the loop.
template <float (*kCurve)(float)>
class zv_stage_linear_to_nonlinear_overrange final : public zv_pipe_stage {
 public:
  explicit zv_stage_linear_to_nonlinear_overrange(uint32_t planes)
      : zv_pipe_stage({.fPlanes = planes, .fSupports32 = true, .fRangeMode = RangeMode::kPreserving}) {}

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    MapSamples(buffer.Samples(area), SizeOf(area), fPlanes, [](float x) { return kCurve(x); });
  }
};

}  // namespace

void AppendStage_LinearToNonlinear(zv_pipe& pipe, uint32_t planes, const zv_nonlinear_options& options) {
  if (options.fRange == TableRange::kOverRange) {
    pipe.Append<zv_stage_linear_to_nonlinear_overrange<EncodeNonlinearSigned>>(planes);
  } else {
    AppendStage_1dFunction(pipe, zv_linear_to_nonlinear_function(options.fLinearBlack, options.fNonlinearBlack),
                           planes);
  }
}

void AppendStage_NonlinearToLinear(zv_pipe& pipe, uint32_t planes, const zv_nonlinear_options& options) {
  if (options.fRange == TableRange::kOverRange) {
    pipe.Append<zv_stage_linear_to_nonlinear_overrange<DecodeNonlinearSigned>>(planes);
  } else {
    AppendStage_InverseFunction(pipe, zv_linear_to_nonlinear_function(options.fLinearBlack, options.fNonlinearBlack),
                                planes);
  }
}
