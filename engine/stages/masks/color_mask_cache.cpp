/*
 * Finds the mean colour around a point and the spread of colour inside a dab, and remembers each
 * answer. The cache object holds an image and a warp mapping for each level; GetSample looks in a
 * map under a mutex and leaves misses to ComputeSample. GetColorMaskCache shares whole objects
 * through the negative's render caches, keyed by settings and mapping.
 */
#include "stages/masks/color_mask_cache.h"

#include <algorithm>
#include <numeric>

#include "foundation/host/engine_host.h"
#include "geometry/warp/warp_mapping.h"
#include "kernels/mask/range.h"
#include "negative/engine_negative.h"
#include "render/cache/key.h"
#include "render/context/level_geometry.h"
#include "render/context/source_images.h"
#include "render/pipe/image_io.h"
#include "render/pipe/worker.h"
#include "settings/params.h"
#include "stages/masks/render_info.h"

namespace {

/// Planes that the image lacks repeat its first one.
PlaneSet<const float, 3> ReadColors(const dng_image& image, const dng_rect& area, zv_pipe_worker& scratch) {
  // The returned view points into memory obtained through `scratch`, so the worker has to outlive
  // it.
  zv_pipe_buffer_32 buffer = scratch.Scratch32(area, image.Planes());
  ReadArea32(image, buffer);
  StackView<float> colors = buffer.Samples(area);
  // A step of 0 puts all three planes on the first one, so an image of two planes has its second
  // ignored.
  if (image.Planes() < 3) colors.fPlaneStep = 0;
  return colors;
}

// The shared pointer lets a caller go on using a cache after the entry has moved to another key.
struct ColorMaskEntry : zv_keyed_entry<dng_fingerprint, std::shared_ptr<const zv_color_mask_cache>> {};

}  // namespace

zv_color_mask_cache::zv_color_mask_cache(zv_host& host, const zv_negative& negative, const zv_params& params) {
  // Stops at the first level that is missing, so fLevels has no gaps and its index 0 is the full
  // level, on which ComputeSample relies.
  for (uint32_t index = 0; index < zv_negative::kLevelCount && negative.HasLevel(index); ++index) {
    const zv_level_geometry level(negative, index);
    fLevels.push_back({GetColorMaskCacheImage(host, negative, params, level),
                       std::make_unique<zv_warp_mapping>(negative, &params, level, true)});
  }
}

zv_color_mask_cache::~zv_color_mask_cache() = default;

zv_color_sample zv_color_mask_cache::GetSample(dng_point_real64 center, double radius) const {
  const std::array key = {center.h, center.v, radius};
  {
    const std::lock_guard lock(fMutex);
    if (const auto found = fSamples.find(key); found != fSamples.end()) return found->second;
  }
  // Computed without the lock, so other lookups need not wait. Two threads may compute the same
  // dab; emplace keeps the first result and both return that one.
  const zv_color_sample sample = ComputeSample(center, radius);
  const std::lock_guard lock(fMutex);
  return fSamples.emplace(key, sample).first->second;
}

zv_color_sample zv_color_mask_cache::ComputeSample(dng_point_real64 center, double radius) const {
  constexpr int32_t kReach = 3;
  constexpr double kSmallestEllipse = 4000;
  zv_pipe_worker scratch;
  zv_color_sample sample;

  // Far outside the picture every pixel is that of its edge.
  const dng_image& full = *fLevels[0].fImage;
  const dng_rect limits = full.Bounds().Padded(kReach);
  const dng_point_real64 point = fLevels[0].fMapping->MapPoint(center);
  // With 100 rows the row stays within -3..103. At 103 the 7 x 7 patch covers rows 100 to 106, all
  // past the last row.
  const int32_t row = Clamp(FloorTo<int32_t>(point.v), limits.t, limits.b);
  const int32_t col = Clamp(FloorTo<int32_t>(point.h), limits.l, limits.r);
  const dng_rect patch = dng_rect(row, col, row + 1, col + 1).Padded(kReach);
  const PlaneSet<const float, 3> colors = ReadColors(full, patch, scratch);
  const uint32_t planes = std::min(full.Planes(), 3U);
  for (uint32_t plane = 0; plane < planes; ++plane) {
    float sum = 0;
    for (uint32_t i = 0; i < patch.H(); ++i) sum += std::reduce(colors[plane].Row(i), colors[plane].Row(i) + patch.W());
    sample.fMean[plane] = sum / static_cast<float>(patch.PixelCount());
  }

  // The spread is taken from the smallest level on which the dab still has some size.
  const Level* level = &fLevels[0];
  zv_ellipse dab = level->fMapping->MapEllipse({center, radius});
  for (const Level& smaller : std::span(fLevels).subspan(1)) {
    const zv_ellipse mapped = smaller.fMapping->MapEllipse({center, radius});
    // If each level halves the radii, 200 x 200 becomes 100 x 100 = 10000 and then 50 x 50 = 2500,
    // so the middle level is used. The full level serves however small the dab is there.
    if (mapped.fRadius.v * mapped.fRadius.h < kSmallestEllipse) break;
    level = &smaller;
    dab = mapped;
  }
  const dng_rect area = dab.IntegerBounds() & level->fImage->Bounds();
  // A dab wholly outside the picture still returns its mean; only the spread is left as
  // initialised.
  if (area.IsEmpty()) return sample;

  // The radii, then the offset of the area's top left pixel from the dab's centre: a centre at row
  // 50.5 and an area from row 40 give -10.5.
  const EllipseFrame frame = {static_cast<float>(dab.fRadius.v), static_cast<float>(dab.fRadius.h),
                              static_cast<float>(area.t - dab.fCenter.v), static_cast<float>(area.l - dab.fCenter.h)};
  std::array<float, 3> centre = sample.fMean;
  // Planes that ReadColors repeats need the first plane's mean too, or their spread would be taken
  // around an unrelated value.
  std::fill(centre.begin() + planes, centre.end(), centre[0]);
  gRangeMaskKernels.ColorSpreadInEllipse32(ReadColors(*level->fImage, area, scratch), SizeOf(area), frame, centre,
                                           sample.fSpread);
  return sample;
}

std::shared_ptr<const zv_color_mask_cache> GetColorMaskCache(zv_host& host, const zv_negative& negative,
                                                             const zv_params& params) {
  const auto make = [&] { return std::make_shared<const zv_color_mask_cache>(host, negative, params); };
  const zv_warp_mapping mapping(negative, &params, zv_level_geometry(negative, 0), true);
  const dng_fingerprint key =
      CacheKey(params.fAdjust.fOpenEye.Fingerprint(), mapping.Fingerprint(), ColorMaskSettingsDigest(params.fAdjust));
  return negative.RenderCaches().Run<ColorMaskEntry>([&](ColorMaskEntry& entry) {
    if (params.fView.UsesCaches()) entry.Update(key, make);
    // When the view does not use caches the entry is left untouched, though a matching one still
    // serves; otherwise a fresh object is made and not stored.
    return entry.HasValue() && entry.Key() == key ? entry.Value() : make();
  });
}
