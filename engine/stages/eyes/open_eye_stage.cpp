/*
 * Adds to the render pipe a run of stages that let a callback edit the pixels in place, one stage
 * per enabled eye. The run is bracketed by a conversion from linear ProPhoto to encoded sRGB and
 * its inverse, so later stages receive the working space again.
 */
#include "stages/eyes/open_eye_stage.h"

#include "foundation/color/color_space.h"
#include "negative/engine_negative.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "render/stages/color_space.h"
#include "settings/params.h"

namespace {

class zv_stage_openeye final : public zv_pipe_stage {
 public:
  zv_stage_openeye(const zv_openeye_params& eyes, int32_t eyeIndex, dng_point imageSize)
      : zv_pipe_stage({.fPlanes = 3, .fSupports16 = Samples16::kUnsigned}),
        fCallback(eyes.fCallback),
        fContext(eyes.fCallbackContext),
        fEyeIndex(eyeIndex),
        fImageSize(imageSize) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    fCallback(fContext, area, buffer, fImageSize, fEyeIndex);
  }

 private:
  OpenEyeCallback fCallback;
  void* fContext;
  int32_t fEyeIndex;
  dng_point fImageSize;
};

}  // namespace

void AppendOpenEyeStages(const zv_render_pipe_context& context) {
  const zv_openeye_params& eyes = context.fParams.fAdjust.fOpenEye;
  // The stage calls fCallback without testing it, so a null one must stop here, before any
  // conversion is appended.
  if (!eyes.AnyEnabled() || !eyes.fCallback || context.fNegative.ColorChannels() != 3) return;

  const dng_color_space& working = dng_space_ProPhoto_Linear::Get();
  const dng_color_space& sRGB = dng_space_sRGB::Get();
  AppendStage_ConvertColorSpace(context.fPipe, working, sRGB, GammaState::kLinear, GammaState::kEncoded);
  for (size_t i = 0; i < eyes.Eyes().size(); ++i) {
    // Skipped eyes still count in the index: with eyes 0 and 2 enabled, the callback receives 0
    // and 2.
    if (!eyes.Eyes()[i].fEnabled) continue;
    context.fPipe.Append<zv_stage_openeye>(eyes, static_cast<int32_t>(i), context.fLevel.fLevelBounds.Size());
  }
  AppendStage_ConvertColorSpace(context.fPipe, sRGB, working, GammaState::kEncoded, GammaState::kLinear);
}
