/*
 * Blurs the picture through zv_wide_blur, either by the share that local corrections give each
 * pixel or all over. Both append functions go through AppendBlur, which turns an amount into a
 * width in pixels of the level, leaves out a blur without effect and limits the tile size for the
 * pipe.
 */
#include "stages/detail/picture_blur.h"

#include <algorithm>

#include "render/context/render_context.h"
#include "render/pipe/options.h"
#include "render/pipe/pipe.h"
#include "settings/params.h"
#include "stages/detail/wide_blur.h"
#include "stages/masks/local_stage.h"

namespace {

constexpr double kFullWidth = 32;  ///< At the end of either slider, in pixels of the full image.

// Reach() covers what Apply reads beyond the area: less than one cell to align to the grid, one
// more for interpolating, and the kernel's radius in cells.
zv_stage_traits BlurTraits(const zv_wide_blur& blur) {
  return {
      .fPlanes = 3, .fSupports32 = true, .fRangeMode = RangeMode::kPreserving, .fMargin = {blur.Reach(), blur.Reach()}};
}

class zv_stage_blur_local final : public zv_stage_local_correction {
 public:
  zv_stage_blur_local(const zv_wide_blur& blur, const zv_render_pipe_context& context, float strongest)
      : zv_stage_local_correction(context, BlurTraits(blur), {LocalValue::kBlur}), fBlur(blur), fStrongest(strongest) {}

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const PlaneView<float> share = RenderMask(worker, area, LocalValue::kBlur);
    if (!share) return;
    // The value has already chosen the width; what is left for the mask is to fade the blur in along its edge.
    MapSamples(share, SizeOf(area), [strongest = fStrongest](float value) { return value / strongest; });
    for (uint32_t plane = 0; plane < fPlanes; ++plane) fBlur.Apply(worker, {buffer, plane}, area, share);
  }

 private:
  zv_wide_blur fBlur;
  float fStrongest;
};

class zv_stage_blur_full final : public zv_pipe_stage {
 public:
  explicit zv_stage_blur_full(const zv_wide_blur& blur) : zv_pipe_stage(BlurTraits(blur)), fBlur(blur) {}

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    // The view spans the buffer's whole area, so Apply can read the margin through it, while it
    // writes only inside `area`. Without a share each pixel takes the blurred value entirely.
    for (uint32_t plane = 0; plane < fPlanes; ++plane) fBlur.Apply(worker, {buffer, plane}, area);
  }

 private:
  zv_wide_blur fBlur;
};

template <class Stage>
void AppendBlur(const zv_render_pipe_context& context, double amount, const auto&... args) {
  // Written as a negation so that an amount that is not a number also ends here, before the
  // constructor of zv_wide_blur raises an error for it.
  if (!(amount > 0)) return;
  // An amount of 0.5 at a SourceScale() of 1 gives a width of 16, which is blurred in cells of 4
  // pixels; at a scale of 0.25 the width is 4 and the pixels themselves are filtered.
  const zv_wide_blur blur(amount * kFullWidth * context.fLevel.SourceScale());
  if (blur.IsIdentity()) return;
  context.fPipe.Append<Stage>(blur, args...);
  // Tiles small enough for the processor's cache would consist mostly of margin.
  context.fPipe.SetMaxTileSide(RoundTo<uint32_t>(PipeOptions().fBufferMultiplier * context.fLevel.ResampleScale()));
}

}  // namespace

void AppendStage_LocalBlur(const zv_render_pipe_context& context) {
  float strongest = 0;
  for (const zv_local_correction* correction :
       context.fParams.LocalCorrections().ActingCorrections(LocalValue::kBlur)) {
    strongest = std::max(strongest, correction->Value(LocalValue::kBlur));
  }
  // The strongest value goes in twice, as the amount that sets the width and as the stage's
  // divisor for the mask. The check in AppendBlur keeps that divisor above zero.
  AppendBlur<zv_stage_blur_local>(context, strongest, context, strongest);
}

void AppendStage_FullBlur(const zv_render_pipe_context& context) {
  const zv_blur_params& blur = context.fParams.fAdjust.fFullBlur;
  if (blur.fActive) AppendBlur<zv_stage_blur_full>(context, blur.RadiusFraction());
}
