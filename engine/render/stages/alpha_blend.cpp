/*
 * Mixes two images by the weights in a third. The stage reads all three itself for each area: one
 * straight into the pipe's buffer, the others into scratch. It then blends in place, using the
 * same plane of weights for every colour plane.
 */
#include "render/stages/alpha_blend.h"

#include <algorithm>

#include "foundation/image/image.h"
#include "render/pipe/image_io.h"
#include "render/pipe/pipe.h"

namespace {

class zv_stage_alpha_blend_var final : public zv_pipe_stage {
 public:
  zv_stage_alpha_blend_var(const dng_image& a, const dng_image& b, const dng_image& blend)
      : zv_pipe_stage({.fPlanes = std::min(a.Planes(), b.Planes()), .fSupports32 = true}),
        fA(a),
        fB(b),
        fBlend(blend) {}

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    zv_pipe_buffer_32 under = worker.Scratch32(area, fPlanes);
    zv_pipe_buffer_32 blend = worker.Scratch32(area, 1);
    ReadArea32(fA, buffer.View(area, 0, fPlanes));
    ReadArea32(fB, under);
    ReadArea32(fBlend, blend);
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      // With a = 8, b = 4 and an amount of 0.25 this gives 4 * 0.25 + 4 = 5. The amount is not
      // clamped, so values outside 0 to 1 extrapolate.
      ForEachPixel(
          SizeOf(area), [](float& a, float b, float amount) { a = (a - b) * amount + b; }, buffer.Samples(area)[plane],
          under.Samples(area)[plane], blend.Samples(area)[0]);
    }
  }

 private:
  const dng_image& fA;
  const dng_image& fB;
  const dng_image& fBlend;
};

}  // namespace

void AppendStage_AlphaBlendVar(zv_pipe& pipe, const dng_image& a, const dng_image& b, const dng_image& blend) {
  pipe.Append<zv_stage_alpha_blend_var>(a, b, blend);
}
