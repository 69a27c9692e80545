#include "stages/tone/dehaze/transmission_mask.h"

#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "render/cache/cache_image.h"
#include "render/cache/key.h"
#include "render/context/level_geometry.h"
#include "render/context/source_images.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/resample/resize.h"
#include "settings/adjust/selection.h"
#include "stages/tone/scene_pipe.h"

namespace {

/// The haze that the negative keeps.
struct zv_dehaze_data {
  zv_haze_model fModel;
  uint32_t fLevel;
  dng_fingerprint fKey;
};

struct DehazeEntry : zv_keyed_entry<dng_fingerprint, zv_dehaze_data> {};

std::unique_ptr<dng_image> BuildDehazeSource(zv_host& host, const zv_negative& negative, const zv_params& sceneParams,
                                             uint32_t level) {
  auto image = MakeImage(host, negative.LevelBounds(level), 3, PixelType::kUint16);
  const zv_scene_pipe scene(host, negative, sceneParams, level);
  AppendStage_PutImage(*scene.fPipe, *image, Dither::kOff);
  scene.fPipe->PrepareAndRun(host, image->Bounds());
  return image;
}

zv_dehaze_data GetDehazeData(zv_host& host, const zv_negative& negative, const zv_params& params) {
  zv_params scene = SceneParams(negative, params);
  zv_params_selection{SettingGroup::kWhiteBalance}.CopySelected(params.fAdjust, scene.fAdjust);
  scene.fAdjust.fCameraProfile = params.fAdjust.fCameraProfile;
  const dng_fingerprint key = SceneKey(negative, scene);

  const auto compute = [&] {
    constexpr uint32_t kMinLongSide = 1024, kMaxLevel = 2;
    const uint32_t level = std::min(negative.LevelCountAtLeast(kMinLongSide), kMaxLevel);
    return zv_dehaze_data{ComputeDehazeModel(host, *BuildDehazeSource(host, negative, scene, level)), level, key};
  };
  return negative.RenderCaches().Run<DehazeEntry>([&](DehazeEntry& entry) {
    entry.Update(key, compute, params.fView.fKeepCachedEntries);
    return entry.Value();
  });
}

zv_level_image GetUnwarpedTransmissionMask(const zv_dehaze_data& data, const zv_level_geometry& level) {
  static const uint32_t kKind = AssignCacheKindID();
  const dng_fingerprint key = CacheKey(kKind, data.fKey, level.fLevel);
  const std::shared_ptr<const dng_image>& transmission = data.fModel.fTransmission;
  if (data.fLevel == level.fLevel) return {transmission, key};

  auto pipe = std::make_unique<zv_pipe>("GetUnwarpedTransmissionMask");
  AppendStage_GetImage(*pipe, transmission);
  AppendRectResampleStages(*pipe, transmission->Bounds(), level.fCropArea, 1);
  return {MakeCacheImage(std::move(pipe), {level.fCropArea, PixelType::kFloat, 1}, key), key};
}

}  // namespace

void PrepareTransmissionMask(zv_host& host, const zv_negative& negative, const zv_params& params) {
  GetDehazeData(host, negative, params);
}

zv_haze_model GetWarpedTransmissionMask(zv_host& host, const zv_negative& negative, const zv_params& params,
                                        const zv_level_geometry& level) {
  const zv_dehaze_data data = GetDehazeData(host, negative, params);
  return {data.fModel.fAirlight,
          GetWarpedImage(host, negative, params, level, GetUnwarpedTransmissionMask(data, level))};
}
