/*
 * Settings for a neutral rendering are derived from a negative, fingerprinted for the cache, and
 * turned into a pipe. SceneParams comes first, since its result feeds both SceneKey and the
 * constructor. The constructor appends the stages in the order that pixels meet them: source,
 * exposure, inverse base tone, conversion to RGB, denoising. It stops there, so the caller adds
 * its own sink.
 */
#include "stages/tone/scene_pipe.h"

#include "negative/engine_negative.h"
#include "render/cache/key.h"
#include "render/context/level_geometry.h"
#include "render/context/render_context.h"
#include "render/context/source_images.h"
#include "render/pipe/image_io.h"
#include "render/pipe/pipe.h"
#include "render/stages/gray.h"
#include "stages/camera/camera_to_rgb.h"
#include "stages/noise/denoise.h"
#include "stages/tone/rgb_tone.h"

zv_params SceneParams(const zv_negative& negative, const zv_params& params) {
  zv_params scene;
  negative.MakeDefaultParams(scene.fAdjust);
  scene.fAdjust.fRetouch = params.fAdjust.fRetouch;
  scene[Setting::kLensProfileEnable] = 0;
  scene[Setting::kAutoLateralCA] = 0;
  scene.fView.fQualityLevel = RenderQuality::kNoNoiseReduction;
  return scene;
}

/// The picture's identity settles its levels and its defaults, of which the scene's settings are made; the fingerprint
/// of the settings adds the spots.
dng_fingerprint SceneKey(const zv_negative& negative, const zv_params& sceneParams) {
  return CacheKey(negative.UniqueID(), zv_params_snapshot(sceneParams).Fingerprint(negative),
                  sceneParams.fView.fQualityLevel);
}

zv_scene_pipe::zv_scene_pipe(zv_host& host, const zv_negative& negative, const zv_params& sceneParams, uint32_t level)
    : fExposure(sceneParams.fAdjust, negative.IsStage3Float()) {
  const zv_level_geometry geometry(negative, level);
  const dng_image& image = *negative.LevelImage(level);
  // The context refers to the pipe itself, so the source pipe has to exist before the context is
  // made.
  fPipe = GetWarpedSourcePipe(host, negative, sceneParams, geometry).fPipe;
  const zv_render_pipe_context context(host, *fPipe, negative, sceneParams, geometry);

  // The stages below read fExposure, so it is set up before any of them is appended.
  fExposure.Setup(host, negative, sceneParams.fAdjust);
  fExposure.AppendPendingStages(*fPipe, image.Planes());
  AppendStage_InverseBaseTone(*fPipe, negative, image.Planes());
  if (negative.IsColor()) {
    AppendStage_CameraToRGB_local(context, fExposure);
  } else {
    AppendStage_GrayRGB(*fPipe);
  }
  AppendDenoiseStages(context, {CameraStageScale(negative, fExposure)});
  fPipe->SetBufferTypes(PipeBufferType(image));
}

// Defined here because the header only declares zv_pipe, and unique_ptr needs the complete type to
// delete it.
zv_scene_pipe::~zv_scene_pipe() = default;
