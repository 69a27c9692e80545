#include "stages/tone/local/tone_mask.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/math/function_1d.h"
#include "foundation/threads/early_job.h"
#include "geometry/warp/warp_mapping.h"
#include "negative/engine_negative.h"
#include "render/cache/cache_image.h"
#include "render/cache/computed_image.h"
#include "render/cache/key.h"
#include "render/context/level_geometry.h"
#include "render/context/render_context.h"
#include "render/context/source_images.h"
#include "render/operations/statistics.h"
#include "render/pipe/image_io.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/pipe/sample_loops.h"
#include "render/pyramid/box_pyramid.h"
#include "render/stages/gray.h"
#include "render/stages/log2.h"
#include "settings/adjust/selection.h"
#include "stages/tone/local/laplacian_filter.h"
#include "stages/tone/local/mask_upsampling.h"
#include "stages/tone/local/tone_map.h"
#include "stages/tone/scene_pipe.h"

namespace {

constexpr int32_t kMaxStrength = 2;
/// The mask is built at this level, or at the nearest that the negative has.
constexpr uint32_t kMaskLevel = 2;

class zv_stage_BuildDeltaMask final : public zv_pipe_stage {
 public:
  explicit zv_stage_BuildDeltaMask(float keyShift)
      : zv_pipe_stage({.fPlanes = 1, .fSupports32 = true}), fKeyShift(keyShift) {}

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    constexpr float kLargestLift = 4;
    MapPixels<2>(buffer.Samples(area), SizeOf(area), [shift = fKeyShift](float& level, float filtered) {
      level = std::min(shift + filtered - level, +kLargestLift);
    });
  }

 private:
  float fKeyShift;
};

std::unique_ptr<dng_image> RunIntoPlane(zv_host& host, zv_pipe& pipe, const dng_rect& bounds) {
  auto image = MakeImage(host, bounds, 1, PixelType::kFloat);
  AppendStage_PutImage(pipe, *image);
  pipe.PrepareAndRun(host, bounds, BufferType::k32);
  return image;
}

std::unique_ptr<dng_image> MakeGrayLogImage(zv_host& host, const zv_negative& negative, const zv_params& sceneParams,
                                            uint32_t level) {
  const zv_scene_pipe scene(host, negative, sceneParams, level);
  AppendStage_RGBToGray(*scene.fPipe, scene.fExposure.fExtraExposure);
  AppendStage_LinearToLog2(*scene.fPipe, 1, negative.FlareForLog());
  return RunIntoPlane(host, *scene.fPipe, negative.GetLevelBounds(level));
}

/// Puts the mask in place of the filtered picture: each pixel of it depends on that pixel alone. Gives the mask's
/// range, measured on the way rather than read again.
zv_sample_range BuildDeltaMask(zv_host& host, const dng_image& source, dng_image& filtered, double keyShift) {
  zv_pipe pipe("BuildDeltaMask");
  AppendStage_GetTwoImages(pipe, source, filtered);
  pipe.Append<zv_stage_BuildDeltaMask>(static_cast<float>(keyShift));
  const auto range = AppendStage_MinMax32(pipe, 1);
  AppendStage_PutImage(pipe, filtered);
  pipe.PrepareAndRun(host, source.Bounds(), BufferType::k32);
  return range().front();
}

zv_tone_mask BuildToneMapMask(zv_host& host, const zv_negative& negative, const zv_params& sceneParams,
                              uint32_t level) {
  const double floor = negative.FlareForLog();
  const std::shared_ptr<dng_image> source = MakeGrayLogImage(host, negative, sceneParams, level);
  const zv_filtered_image flat = BuildLaplacianWithLevelStats(host, source, floor, [&](const zv_image_stats& stats) {
    const double threshold = ToneMaskEdgeThreshold(stats, sceneParams[Setting::kToneMapStrength], floor);
    return zv_laplacian_filter_params{.fExponent = 1, .fSlope = 0, .fThreshold = threshold};
  });

  const double keyShift = flat.fSourceStats.fKey - flat.fFilteredStats.fKey;
  const zv_sample_range range = BuildDeltaMask(host, *source, *flat.fImage, keyShift);
  zv_tone_mask mask{flat.fImage, flat.fSourceStats, flat.fFilteredStats};
  mask.fMaskStats.Shift(keyShift);
  mask.fMin = range.fMin;
  mask.fMax = range.fMax;
  return mask;
}

/// The mask that the negative keeps.
struct StoredMask {
  /// The mask at `level`, from `fLevel` on, as far as the negative has levels.
  const std::shared_ptr<const dng_image>& Image(uint32_t level) const {
    if (level > fLevel) {
      fCoarser->Wait();
      Require(fImages[level] != nullptr, "The tone mask's coarser levels could not be made");
    }
    return fImages[level];
  }

  zv_params fSceneParams;
  dng_fingerprint fKey;
  uint32_t fLevel = 0;
  zv_tone_mask fMask;
  std::array<std::shared_ptr<const dng_image>, zv_negative::kLevelCount> fImages;
  /// Halves the mask into the coarser levels, which only the renders of smaller levels read, beside the render that
  /// asked for the mask. Last, so that it ends before the levels go.
  std::unique_ptr<zv_early_job> fCoarser;
};

std::shared_ptr<const StoredMask> BuildStoredMask(zv_host& host, const zv_negative& negative,
                                                  const zv_params& sceneParams, const dng_fingerprint& key) {
  uint32_t first = kMaskLevel;
  while (first > 0 && !negative.HasLevel(first)) --first;
  auto stored = std::make_shared<StoredMask>(
      StoredMask{sceneParams, key, first, BuildToneMapMask(host, negative, sceneParams, first), {}, nullptr});
  stored->fImages[first] = stored->fMask.fImage;
  // The job may run after the caller's host has gone.
  stored->fCoarser = std::make_unique<zv_early_job>([&images = stored->fImages, &negative, first] {
    zv_host host;
    for (uint32_t level = first + 1; negative.HasLevel(level); ++level) {
      auto reduced = MakeImage(host, negative.GetLevelBounds(level), 1, PixelType::kFloat);
      BuildPyramidLevel(host, *images[level - 1], *reduced, {2, 2}, reduced->Bounds());
      images[level] = std::move(reduced);
    }
  });
  return stored;
}

/// The part of the settings that shapes the mask. White balance is not part of it.
zv_params MaskParams(const zv_negative& negative, const zv_params& params) {
  zv_params scene = SceneParams(negative, params);
  scene.fAdjust.SetCustomWhiteBalance(D50_xy());
  scene[Setting::kToneMapStrength] = Clamp(params[Setting::kToneMapStrength], 0, kMaxStrength);
  zv_params_selection{SettingGroup::kLuminanceNoise, SettingGroup::kColorNoise}.CopySelected(params.fAdjust,
                                                                                             scene.fAdjust);
  // Every render, of the screen's levels as of the saved picture, reads one mask made with the user's noise reduction.
  scene.fView.fQualityLevel = RenderQuality::kFast;
  return scene;
}

/// The masks last used, the latest first. There are several because analysis renders with settings of its own.
struct ToneMaskEntry : std::vector<std::shared_ptr<const StoredMask>> {
  static constexpr size_t kCapacity = 3;
};

std::shared_ptr<const StoredMask> GetStoredMask(zv_host& host, const zv_negative& negative, const zv_params& params) {
  const zv_params scene = MaskParams(negative, params);
  const int32_t strength = scene[Setting::kToneMapStrength];
  const dng_fingerprint key = CacheKey(SceneKey(negative, scene), strength);
  return negative.RenderCaches().Run<ToneMaskEntry>([&](ToneMaskEntry& masks) {
    auto found = std::ranges::find(masks, key, &StoredMask::fKey);
    if (found == masks.end() && params.fView.fKeepCachedEntries) {
      found = std::ranges::find_if(
          masks, [&](const auto& mask) { return mask->fSceneParams[Setting::kToneMapStrength] == strength; });
    }
    if (found == masks.end()) found = masks.insert(found, BuildStoredMask(host, negative, scene, key));
    std::rotate(masks.begin(), found, found + 1);
    masks.resize(std::min(masks.size(), ToneMaskEntry::kCapacity));
    return masks.front();
  });
}

/// Whether the level's picture reaches the stages of a pipe with these settings as it is, as it reaches the mask's.
bool ReadsLevelAsItIs(const zv_negative& negative, const zv_params& params, const zv_level_geometry& level) {
  return params.fAdjust.fRetouch.IsEmpty() && !params.fAdjust.fOpenEye.AnyEnabled() &&
         zv_warp_mapping(negative, &params, level, false).Fingerprint().IsNull() &&
         zv_warp_mapping(negative, &params, level, true).Fingerprint().IsNull();
}

zv_level_image GetUnwarpedToneMask(zv_host& host, const zv_negative& negative, const StoredMask& stored, uint32_t level,
                                   bool readsOnce) {
  static const uint32_t kKind = AssignCacheKindID();
  const dng_fingerprint key = CacheKey(kKind, stored.fKey, level);
  if (level >= stored.fLevel) return {stored.Image(level), key};

  zv_scene_pipe guide(host, negative, stored.fSceneParams, level);
  AppendStage_UpsampleToneMap(*guide.fPipe, stored.fMask.fImage, 1 << (stored.fLevel - level),
                              negative.LevelBounds(level).TL(),
                              negative.ExposedFlareForLog(guide.fExposure.fExtraExposure));
  const zv_cache_image_spec spec{negative.GetLevelBounds(level), PixelType::kFloat, 1};
  if (readsOnce) return {MakeComputedImage(std::move(guide.fPipe), spec), key};
  return {MakeCacheImage(std::move(guide.fPipe), spec, key), key};
}

}  // namespace

double ToneMaskEdgeThreshold(const zv_image_stats& stats, int32_t strength, double floor) {
  // The ratio of two luminances, by the range of the picture in stops.
  constexpr double kSmallestRatio = 1.4;
  constexpr std::pair<double, double> kRatios[] = {{2, kSmallestRatio}, {3.5, 1.6}, {5, 2.3},
                                                   {6.5, 2.5},          {12, 2.5},  {14, 2}};
  dng_piecewise_linear ratioByRange;
  for (const auto& [range, ratio] : kRatios) ratioByRange.Add(range, ratio);
  const double ratio = ratioByRange.Evaluate(stats.fRangeP99_99 - stats.fRangeP0_01);
  const double share = Clamp01(static_cast<double>(strength) / kMaxStrength);
  return std::log2(ratio * std::pow(kSmallestRatio / ratio, share) + floor);
}

void PrepareToneMask(zv_host& host, const zv_negative& negative, const zv_params& params) {
  GetStoredMask(host, negative, params);
}

zv_tone_mask GetToneMaskFigures(zv_host& host, const zv_negative& negative, const zv_params& params) {
  zv_tone_mask mask = GetStoredMask(host, negative, params)->fMask;
  mask.fImage = nullptr;
  return mask;
}

zv_tile_tone_mask* AppendStage_ToneMaskFromPipe(const zv_render_pipe_context& context) {
  const zv_params& params = context.fParams;
  const zv_view_options& view = params.fView;
  const zv_negative& negative = context.fNegative;
  // A render that keeps its scene would keep this stage in it, away from the tone map.
  if (!view.fReadsOnce || view.fKeepScene || view.UsesCaches() || !NeedsToneMap(params.fAdjust)) return nullptr;
  // The guide's first stages are the pipe's only for a picture of three channels in 16 bits.
  if (negative.IsStage3Float() || negative.ColorChannels() != 3) return nullptr;
  const uint32_t level = context.fLevel.fLevel;
  const auto stored = GetStoredMask(context.fHost, negative, params);
  if (level >= stored->fLevel || !ReadsLevelAsItIs(negative, params, context.fLevel) ||
      !ReadsLevelAsItIs(negative, stored->fSceneParams, zv_level_geometry(negative, level))) {
    return nullptr;
  }

  // Beyond the stages that the pipe has, the guide may convert the camera's colours with a white balance of its own.
  zv_scene_pipe guide(context.fHost, negative, stored->fSceneParams, level);
  const size_t shared = context.fPipe.StageCount(), stages = guide.fPipe->StageCount();
  if (stages != shared && (stages != shared + 1 || !guide.fPipe->IsPointwise())) return nullptr;
  std::unique_ptr<zv_pipe_stage> conversion;
  if (stages > shared) {
    const zv_pipe_stage& last = *guide.fPipe->LastStage();
    if (!last.fInPlace || !last.fSupports32 || last.fPlanes != 3) return nullptr;
    conversion = guide.fPipe->TakeLastStage();
  }
  context.fPipe.SetBufferTypes(PipeBufferType(*negative.LevelImage(level)));
  return &AppendStage_TileToneMask(context.fPipe, stored->fMask.fImage, 1 << (stored->fLevel - level),
                                   negative.LevelBounds(level).TL(),
                                   negative.ExposedFlareForLog(guide.fExposure.fExtraExposure),
                                   negative.GetLevelBounds(level), std::move(conversion));
}

zv_tone_mask GetWarpedToneMask(zv_host& host, const zv_negative& negative, const zv_params& params,
                               const zv_level_geometry& level) {
  const auto stored = GetStoredMask(host, negative, params);
  zv_tone_mask mask = stored->fMask;
  mask.fImage = GetWarpedImage(host, negative, params, level,
                               GetUnwarpedToneMask(host, negative, *stored, level.fLevel, params.fView.fReadsOnce));
  return mask;
}
