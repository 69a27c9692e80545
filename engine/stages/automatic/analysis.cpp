/*
 * Builds the opening stages of a pipe that measures a reduced level of a picture, and a stage that
 * shows its tiles to a callback. A caller appends the analysis stages, then the observer, and runs
 * the pipe over the bounds of the same AnalysisLevel.
 */
#include "stages/automatic/analysis.h"

#include "negative/engine_negative.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/gray.h"
#include "settings/adjust/adjust_params.h"
#include "stages/camera/camera_to_rgb.h"
#include "stages/tone/ramp.h"
#include "stages/tone/rgb_tone.h"

namespace {

class zv_stage_observer final : public zv_pipe_stage {
 public:
  zv_stage_observer(uint32_t planes, zv_tile_observer observer)
      : zv_pipe_stage({.fPlanes = planes, .fSupports16 = Samples16::kUnsigned}), fObserver(std::move(observer)) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    // The stage itself changes no samples. Tiles come from several threads, so the callback must
    // guard whatever it shares.
    fObserver(buffer.Unsigned(area), SizeOf(area));
  }

 private:
  zv_tile_observer fObserver;
};

}  // namespace

uint32_t AnalysisLevel(const zv_negative& negative) { return negative.LevelCountAtLeast(900); }

void AppendStage_Observer(zv_pipe& pipe, uint32_t planes, zv_tile_observer observer) {
  pipe.Append<zv_stage_observer>(planes, std::move(observer));
}

zv_exposure_params AppendAnalysisStages(zv_host& host, zv_pipe& pipe, const zv_negative& negative,
                                        const zv_adjust_params& adjust, double stops) {
  const dng_image& image = *negative.LevelImage(AnalysisLevel(negative));
  zv_exposure_params exposure(stops, /*brightness=*/0, adjust.fProcessVersion);
  // Setup precedes the stages because they are built from these books.
  exposure.Setup(host, negative, adjust);

  AppendStage_GetImage(pipe, image);
  exposure.AppendPendingStages(pipe, image.Planes());
  AppendStage_InverseBaseTone(pipe, negative, image.Planes());
  if (negative.IsColor()) {
    AppendStage_CameraToRGB(host, pipe, negative, adjust, exposure);
  } else {
    AppendStage_GrayRGB(pipe);
  }
  // The tint is read only after the camera stage is appended, since that stage is what knows it.
  AppendStage_Ramp(pipe, exposure.fShadowTint, {1, 1, 1});
  return exposure;
}
