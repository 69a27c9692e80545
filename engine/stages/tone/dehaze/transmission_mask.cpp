#include "stages/tone/dehaze/transmission_mask.h"

#include <array>
#include <memory>
#include <mutex>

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

/// The transmission on the grid of each level that renders have asked for, resampled once: building the pipe that
/// resamples it held each move's intermediate pass up 30 to 40 microseconds before its first tile.
class ResampledTransmissions {
 public:
  /// What `make()` gives, the first time a level is asked for.
  template <typename Make>
  zv_level_image Get(uint32_t level, Make make) {
    const std::lock_guard lock(fMutex);
    zv_level_image& image = fImages.at(level);
    if (!image.fImage) image = make();
    return image;
  }

 private:
  std::mutex fMutex;
  std::array<zv_level_image, zv_negative::kLevelCount> fImages;
};

/// The haze that the negative keeps.
struct zv_dehaze_data {
  zv_haze_model fModel;
  uint32_t fLevel;
  dng_fingerprint fKey;
  /// Shared by the copies of this haze, and by nothing else.
  std::shared_ptr<ResampledTransmissions> fResampled = std::make_shared<ResampledTransmissions>();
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

  // A level's crop area is its bounds, so the level alone tells the grid.
  return data.fResampled->Get(level.fLevel, [&]() -> zv_level_image {
    auto pipe = std::make_unique<zv_pipe>("GetUnwarpedTransmissionMask");
    AppendStage_GetImage(*pipe, transmission);
    AppendRectResampleStages(*pipe, transmission->Bounds(), level.fCropArea, 1);
    return {MakeCacheImage(std::move(pipe), {level.fCropArea, PixelType::kFloat, 1}, key), key};
  });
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
