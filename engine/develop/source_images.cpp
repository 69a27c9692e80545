/*
 * Builds the pipes and cached images that lie between a level of the negative and the later
 * rendering. MakeWarpedSourcePipe reads a level, then adds the eye, retouch and warp stages;
 * MakeColorMaskCacheImage extends that pipe with a neutral development into Lab. MakeWarpedImage
 * warps an image that is already made, and MakeWarpedTransparencyImage feeds it the level's mask.
 * A null warp fingerprint means that there is nothing to warp. Cached results are found again by
 * key alone, so a stage that starts to read another setting needs that setting in the key.
 */
#include "develop/source_images.h"

#include <algorithm>
#include <cmath>

#include "foundation/host/engine_host.h"
#include "geometry/warp/warp_mapping.h"
#include "negative/engine_negative.h"
#include "render/cache/cache_image.h"
#include "render/cache/cache_stage.h"
#include "render/cache/key.h"
#include "render/context/render_context.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/gray.h"
#include "render/stages/lab.h"
#include "settings/params.h"
#include "stages/automatic/auto_white.h"
#include "stages/camera/camera_to_rgb.h"
#include "stages/eyes/open_eye_stage.h"
#include "stages/masks/render_info.h"
#include "stages/noise/denoise.h"
#include "stages/retouch/retouch_stage.h"
#include "stages/tone/exposure_params.h"
#include "stages/tone/ramp.h"

namespace {

// Develops the picture with default settings and its automatic white balance instead of the
// user's, so the user's exposure and balance do not shift the mask's colours. Only the process
// version is taken from the user's settings.
void AppendStage_ColorMask(const zv_render_pipe_context& context) {
  const zv_negative& negative = context.fNegative;
  zv_adjust_params neutral;
  zv_exposure_params exposure(0, 0, neutral.fProcessVersion);
  // The order matters: the custom balance is set first, then resolved against the negative, and
  // Setup reads the resolved settings.
  neutral.SetCustomWhiteBalance(GetDefaultAutoWhite(context.fHost, negative));
  negative.ResolveWhiteBalance(context.fHost, neutral);
  exposure.Setup(context.fHost, negative, neutral);

  exposure.AppendPendingStages(context.fPipe, negative.ColorChannels());
  if (negative.IsColor()) {
    AppendStage_CameraToRGB(context.fHost, context.fPipe, negative, neutral, exposure);
  } else {
    AppendStage_GrayRGB(context.fPipe);
  }
  if (IsProcessVersion2017OrLater(context.fParams.fAdjust.fProcessVersion)) {
    AppendDenoiseStages(context, {CameraStageScale(negative, exposure)});
  }
  // An exposure of 1 puts white at 0.5 and one of 2 puts it at 0.25. Zero or less needs no ramp.
  if (exposure.fExposure > 0) {
    const double white = std::exp2(-exposure.fExposure);
    AppendStage_Ramp(context.fPipe, {0, 0, 0}, {white, white, white});
  }
  AppendStage_XYZToLab(context.fPipe);
}

}  // namespace

zv_source_pipe MakeWarpedSourcePipe(zv_host& host, const zv_negative& negative, const zv_params& params,
                                    const zv_level_geometry& level) {
  // The level must have an image, because the pointer is dereferenced unchecked.
  const dng_image& image = *negative.LevelImage(level.fLevel);
  zv_source_pipe source{std::make_unique<zv_pipe>("GetWarpedSourcePipe_A"), image.Bounds(), {}};
  const zv_render_pipe_context context(host, *source.fPipe, negative, params, level);
  AppendStage_GetImage(context.fPipe, image);
  AppendOpenEyeStages(context);
  AppendRetouchStages(context);

  const zv_warp_mapping mapping(negative, &params, level, false);
  const dng_fingerprint warp = mapping.Fingerprint();
  // Without a warp the area stays the level image's bounds, the key stays empty and no cache stage
  // is added.
  if (warp.IsNull()) return source;
  mapping.WarpImage(host, context.fPipe, image.Planes(), true, negative.Stage3BlackLevelNormalized());

  // The picture's identity settles the level image; the spots, the eyes and the warp's own fingerprint, which holds
  // its lens profile and settings, are all that the stages read besides.
  static const uint32_t kKind = AssignCacheKindID();
  // The area comes first because both the key and the cache stage read it.
  source.fArea = mapping.DstArea();
  source.fKey = CacheKey(kKind, source.fArea, negative.UniqueID(), level.fLevel, params.fAdjust.fRetouch.Fingerprint(),
                         params.fAdjust.fOpenEye.Fingerprint(), warp);
  // The key is already set here, so keys that callers derive from it are the same with caches on
  // or off.
  if (params.fView.fCachesDisabled) return source;

  auto cached = std::make_unique<zv_pipe>("GetWarpedSourcePipe_B");
  // The finished pipe moves into the cache stage of a new pipe, which then takes its place. From
  // here on, context refers to the inner pipe, so further stages must go to source.fPipe.
  AppendStage_Cache(*cached, std::move(source.fPipe), {source.fArea, image.GetPixelType(), image.Planes()},
                    source.fKey);
  source.fPipe = std::move(cached);
  return source;
}

std::shared_ptr<const dng_image> MakeWarpedImage(zv_host& host, const zv_negative& negative, const zv_params& params,
                                                 const zv_level_geometry& level, const zv_level_image& source,
                                                 const zv_warp_image_options& options) {
  const zv_warp_mapping mapping(negative, &params, level, true);
  const dng_fingerprint warp = mapping.Fingerprint();
  // The source image itself is shared, not copied, and options has no effect.
  if (warp.IsNull()) return source.fImage;

  const uint32_t planes = source.fImage->Planes();
  auto pipe = std::make_unique<zv_pipe>("GetWarpedImage");
  AppendStage_GetImage(*pipe, source.fImage);
  mapping.WarpImage(host, *pipe, planes, options.fNonlinear);
  // The new key extends source.fKey, so the caller's key must already settle what source contains.
  return MakeCacheImage(std::move(pipe), {mapping.DstArea(), options.fPixelType, planes},
                        CacheKey(source.fKey, level.fLevel, warp, mapping.DstArea()));
}

std::shared_ptr<const dng_image> MakeWarpedTransparencyImage(zv_host& host, const zv_negative& negative,
                                                             const zv_params& params, const zv_level_geometry& level) {
  const dng_image* mask = negative.LevelTransparencyMask(level.fLevel);
  if (!mask) return nullptr;
  // The picture's identity settles its masks; MakeWarpedImage adds the level and the warp.
  static const uint32_t kKind = AssignCacheKindID();
  // The mask is borrowed from the negative, so a clone is made for the level image to own.
  return MakeWarpedImage(host, negative, params, level, {mask->Clone(), CacheKey(kKind, negative.UniqueID())},
                         {.fPixelType = PixelType::kUint16});
}

std::shared_ptr<const dng_image> MakeColorMaskCacheImage(zv_host& host, const zv_negative& negative,
                                                         const zv_params& params, const zv_level_geometry& level) {
  // Works on a copy without local corrections, visualisation or preview choices, so that these
  // view settings do not alter the mask.
  zv_params plain = params;
  plain.LocalCorrections().Clear();
  plain.fView.fQualityLevel = RenderQuality::kFull;
  plain.fView.fVisualized = {};
  plain.fView.fNoisePreview = plain.fView.fSkipNoiseReduction = false;

  zv_source_pipe source = MakeWarpedSourcePipe(host, negative, plain, level);
  AppendStage_ColorMask({host, *source.fPipe, negative, plain, level});

  // The neutral balance and the camera's conversion follow from the picture, which its identity settles; of the
  // settings only the source's and the colour mask's count.
  static const uint32_t kKind = AssignCacheKindID();
  // source.fKey is empty when there is no warp, so the area, the picture and the eye settings are
  // keyed here as well.
  const dng_fingerprint key = CacheKey(kKind, source.fArea, negative.UniqueID(), source.fKey,
                                       plain.fAdjust.fOpenEye.Fingerprint(), ColorMaskSettingsDigest(plain.fAdjust));
  // A camera with four channels is held to the three planes of Lab; a picture with one channel
  // keeps a single plane.
  return MakeCacheImage(std::move(source.fPipe),
                        {source.fArea, PixelType::kUint16, std::min(negative.ColorChannels(), 3U)}, key);
}
