#include "stages/effects/grain.h"

#include "foundation/color/gamma.h"
#include "kernels/tone/grain.h"
#include "negative/engine_negative.h"
#include "render/context/level_geometry.h"
#include "render/context/mask_transform.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "render/stages/table.h"
#include "settings/effects/grain_params.h"
#include "settings/params.h"
#include "stages/detail/area_filters.h"
#include "stages/effects/grain_texture.h"

namespace {

class zv_stage_overlay_grain final : public zv_pipe_stage {
 public:
  zv_stage_overlay_grain(std::shared_ptr<const dng_image> texture, const zv_level_geometry& level,
                         const zv_grain_params& grain)
      : zv_pipe_stage({.fPlanes = 3, .fSupports16 = Samples16::kSigned}),
        fTexture(std::move(texture), 1, level),
        fAmount(static_cast<float>(2 * grain.fAmount)),
        fSoftening(grain.fStrength) {
    fMargin = {fSoftening.Radius(), fSoftening.Radius()};
  }

  void Prepare(const zv_stage_setup& setup) override { fTexture.Prepare(setup); }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    zv_pipe_buffer_16 grain = worker.Scratch16(area, 1, /*isSigned=*/true);
    fTexture.Process(worker, grain);

    const StackView<int16_t> image = buffer.Signed(area);
    for (uint32_t plane = 0; plane < fPlanes && fSoftening.Radius() > 0; ++plane) {
      SeparableBlur16(worker, image[plane], image[plane], SizeOf(area), fSoftening.fTaps16);
    }
    const auto [slopeIn, offsetIn, slopeOut, offsetOut] = zv_grain_params::kFade;
    gGrainKernels.OverlayGrain16(image, grain.Signed(area)[0], SizeOf(area), fAmount,
                                 {slopeIn, offsetIn, slopeOut, offsetOut});
  }

 private:
  zv_mask_transform fTexture;
  float fAmount;
  zv_gaussian_kernel fSoftening;
};

}  // namespace

void AppendGrainStages(const zv_render_pipe_context& context) {
  const zv_adjust_params& adjust = context.fParams.fAdjust;
  if (!adjust.HasGrain()) return;
  const zv_level_geometry& level = context.fLevel;
  const zv_grain_params grain(adjust, context.fNegative.OriginalFinalSize(), GrainKind::kOverlay,
                              {level.fCropArea, level.fSourceTransform, level.PixelScale()});

  // Grain is equally visible in all tones only where they are evenly spaced.
  const dng_1d_function& encoding = dng_function_GammaEncode_sRGB::Get();
  AppendStage_1dFunction(context.fPipe, encoding, 3);
  context.fPipe.Append<zv_stage_overlay_grain>(GetGrainImage(context.fHost, context.fNegative, adjust, level.fLevel),
                                               level, grain);
  AppendStage_InverseFunction(context.fPipe, encoding, 3);
}
