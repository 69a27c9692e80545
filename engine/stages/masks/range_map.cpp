/*
 * Makes the map that range masks are judged by: the picture in normalised Lab, rendered with
 * mostly neutral settings. PlainMapPipe brings the source to linear RGB, and
 * AppendNormalizingStages stretches it by a set of statistics. Those are measured on a small
 * neutral render, or taken from the record in the settings. The measured ones and the render
 * behind them are kept in the negative's render caches. GetWarpedRangeMaskMap returns the map as a
 * cache image with its key, and BuildRangeMaskMapInfo writes the statistics back into a record.
 */
#include "stages/masks/range_map.h"

#include <optional>

#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "render/cache/cache_image.h"
#include "render/cache/key.h"
#include "render/context/render_context.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/gray.h"
#include "render/stages/lab.h"
#include "render/stages/range.h"
#include "render/stages/table.h"
#include "settings/params.h"
#include "stages/camera/camera_to_rgb.h"
#include "stages/masks/render_info.h"
#include "stages/noise/denoise.h"
#include "stages/statistics/range_map_stats.h"
#include "stages/tone/exposure_params.h"
#include "stages/tone/rgb_tone.h"

namespace {

// All of this is fixed or comes from the negative, so what is measured with these settings can be
// kept once per negative, whatever the user's own adjustments are.
zv_params NeutralParams(const zv_negative& negative) {
  zv_params params;
  negative.MakeDefaultParams(params.fAdjust);
  params.fAdjust.SetCustomWhiteBalance(D50_xy());
  // Has to follow the call that sets the white balance, since it resolves that setting.
  params.fAdjust.ResolveCustomWhitePoint();
  params.fView.fQualityLevel = RenderQuality::kFull;
  return params;
}

/// Takes from the source what moves pixels, replaces them or removes their noise.
zv_params RangeMaskMapParams(const zv_negative& negative, const zv_adjust_params& source) {
  using enum Setting;
  zv_params params = NeutralParams(negative);
  zv_adjust_params& adjust = params.fAdjust;
  // The runs depend on the order of the Setting enum: a setting moved into or out of one of them
  // changes what the map follows.
  for (const zv_setting_run run : {zv_setting_run{kLuminanceSmoothing, kColorNoiseReduction},
                                   zv_setting_run{kLuminanceNoiseReductionDetail, kPerspectiveY}}) {
    for (const Setting id : run) adjust[id] = source[id];
  }
  // Whatever is copied here changes the map, so it must also reach the cache key in
  // GetWarpedRangeMaskMap; otherwise an outdated map would be found under an unchanged key.
  adjust.fProcessVersion = source.fProcessVersion;
  adjust.fRetouch = source.fRetouch;
  adjust.fLensProfile = source.fLensProfile;
  adjust.fTruline = source.fTruline;
  return params;
}

/// The map before it is normalised: three planes of linear RGB.
zv_source_pipe PlainMapPipe(zv_host& host, const zv_negative& negative, const zv_params& params,
                            const zv_level_geometry& level) {
  zv_source_pipe source = GetWarpedSourcePipe(host, negative, params, level);
  const zv_render_pipe_context context(host, *source.fPipe, negative, params, level);
  zv_exposure_params exposure(params.fAdjust, negative.IsStage3Float());
  // The exposure has to be set up before its pending stages are appended and before the camera
  // stages read it.
  exposure.Setup(host, negative, params.fAdjust);
  exposure.AppendPendingStages(context.fPipe, negative.ColorChannels());
  AppendStage_InverseBaseTone(context.fPipe, negative, negative.ColorChannels());
  // Either branch leaves three planes, which the stages after it and the callers count on.
  if (negative.IsColor()) {
    AppendStage_CameraToRGB_local(context, exposure);
  } else {
    AppendStage_GrayRGB(context.fPipe);
  }
  AppendDenoiseStages(context, {CameraStageScale(negative, exposure)});
  return source;
}

void AppendNormalizingStages(zv_pipe& pipe, const zv_range_map_stats& stats) {
  // The order is part of the result. The Lab limits apply to values made from RGB that is already
  // normalised, and the luminance curve to a lightness that is already stretched. Pinning comes
  // last, to catch what the curves leave out of range.
  for (const uint32_t plane : {0, 1, 2}) AppendStage_1dTablePlane(pipe, MakeRGBNormalizeCurve(stats, plane), 3, plane);
  AppendStage_XYZToLab(pipe);
  for (const uint32_t plane : {0, 1, 2}) AppendStage_1dTablePlane(pipe, MakeLabNormalizeCurve(stats, plane), 3, plane);
  AppendStage_1dTablePlane(pipe, stats.fLuminanceMap, 3, 0);
  AppendStage_PinOverrange(pipe, 3);
}

// The type selects the entry in the render caches, so the two results need a struct each even
// though neither adds a member.
struct SourceMapEntry : zv_once_entry<std::shared_ptr<const dng_image>> {};
struct NormalizationEntry : zv_once_entry<zv_range_map_stats> {};

/// The plain map of a small level with the default settings, on which all statistics are taken.
std::shared_ptr<const dng_image> GetRangeMaskSourceMap(zv_host& host, const zv_negative& negative) {
  return negative.RenderCaches().Once<SourceMapEntry>([&] {
    const zv_level_geometry level(negative, negative.StatsLevel());
    const zv_source_pipe source = PlainMapPipe(host, negative, NeutralParams(negative), level);
    std::shared_ptr<dng_image> map = MakeImage(host, source.fArea, 3, PixelType::kFloat);
    AppendStage_PutImage(*source.fPipe, *map);
    // The run fills the map before it is returned, so later callers get finished pixels.
    source.fPipe->PrepareAndRun(host, source.fArea, BufferType::k32);
    return map;
  });
}

zv_range_map_stats GetRangeMapNormalization(zv_host& host, const zv_negative& negative) {
  // Building this entry may build the source map's entry on the way, one inside the other. The
  // source map must therefore never ask for the normalisation.
  return negative.RenderCaches().Once<NormalizationEntry>(
      [&] { return BuildRangeMapStats(host, *GetRangeMaskSourceMap(host, negative), negative.FlareForLog()); });
}

/// What the record says, completed by measurement; none for a flat picture, which has no range to store.
std::optional<zv_range_map_stats> StatsFrom(zv_host& host, const zv_negative& negative,
                                            const zv_range_mask_map_info& info) {
  // Without a valid record the statistics are measured, and a flat picture shows itself by having
  // no spans.
  if (!info.IsValid()) {
    zv_range_map_stats measured = GetRangeMapNormalization(host, negative);
    if (!measured.fSpans) return std::nullopt;
    return measured;
  }
  const auto vector = [](const zv_range_mask_map_info::Triple& v) { return dng_vector_3(v[0], v[1], v[2]); };
  zv_range_map_stats stats;
  stats.fRGBMin = vector(info.fRGBMin);
  stats.fRGBMax = vector(info.fRGBMax);
  stats.fLabMin = vector(info.fLabMin);
  stats.fLabMax = vector(info.fLabMax);
  // A record may hold the limits but no curve. The curve is then built from them and the source
  // map, which is why the limits are filled in first.
  stats.fLuminanceMap =
      info.HasCurve() ? info.fLightnessCurve : BuildLuminanceCurve(host, stats, *GetRangeMaskSourceMap(host, negative));
  return stats;
}

// Feeds the limits and the curve into the map's cache key, so that two records with different
// numbers do not share a map.
dng_fingerprint DigestOf(const zv_range_map_stats& stats) {
  dng_md5_printer printer;
  for (const uint32_t plane : {0, 1, 2}) {
    printer.ProcessValues(stats.fRGBMin[plane], stats.fRGBMax[plane], stats.fLabMin[plane], stats.fLabMax[plane]);
  }
  for (const double y : stats.fLuminanceMap.Y()) printer.ProcessValues(y);
  return printer.Result();
}

}  // namespace

zv_level_image GetWarpedRangeMaskMap(zv_host& host, const zv_negative& negative, const zv_params& params,
                                     const zv_level_geometry& level, RangeMaskVersion version) {
  // Earlier process versions get the same empty result as corrections that use no range mask.
  if (!IsProcessVersion2017OrLater(params.fAdjust.fProcessVersion)) return {};
  // Measured image statistics are taken as they are, even for a flat picture. Only the stored
  // version can come back empty, and then there is no map.
  const std::optional<zv_range_map_stats> found = version == RangeMaskVersion::kImageStatistics
                                                      ? GetRangeMapNormalization(host, negative)
                                                      : StatsFrom(host, negative, params.fAdjust.fRangeMaskMapInfo);
  if (!found) return {};
  const zv_range_map_stats& stats = *found;
  const zv_params reduced = RangeMaskMapParams(negative, params.fAdjust);
  zv_source_pipe source = PlainMapPipe(host, negative, reduced, level);
  AppendNormalizingStages(*source.fPipe, stats);

  // The picture's identity settles its levels and the statistics measured on them; the rest is the level, the source,
  // the mask's settings and the normalisation.
  static const uint32_t kKind = AssignCacheKindID();
  const dng_fingerprint key = CacheKey(kKind, negative.UniqueID(), level.fLevel, level.fFullSize, source.fArea,
                                       source.fKey, ColorMaskSettingsDigest(reduced.fAdjust), DigestOf(stats));
  // The pipe is given away here, so every stage must have been appended by now. The key is
  // returned as well because zv_mask_sources combines it into the key of its context.
  return {MakeCacheImage(std::move(source.fPipe), {source.fArea, PixelType::kFloat, 3}, key), key};
}

// The record is both input and output. A complete one keeps its values, one without a curve gains
// it, and an invalid one is replaced by measurements. For a flat picture it is left as it was.
void BuildRangeMaskMapInfo(zv_host& host, const zv_negative& negative, zv_range_mask_map_info& info) {
  const std::optional<zv_range_map_stats> found = StatsFrom(host, negative, info);
  if (!found) return;
  const zv_range_map_stats& stats = *found;
  const auto triple = [](const dng_vector& v) {
    return zv_range_mask_map_info::Triple{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
  };
  info = {triple(stats.fRGBMin), triple(stats.fRGBMax), triple(stats.fLabMin), triple(stats.fLabMax),
          stats.fLuminanceMap};
}
