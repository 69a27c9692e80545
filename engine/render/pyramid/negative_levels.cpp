#include "render/pyramid/negative_levels.h"

#include <algorithm>
#include <cmath>

#include "foundation/host/host.h"
#include "negative/engine_negative.h"
#include "render/operations/statistics.h"
#include "render/pyramid/box_pyramid.h"

namespace {

constexpr uint32_t kLongestUnreducedSide = 128;

/// The means are of linear light, so that fine detail keeps its brightness.
std::unique_ptr<dng_image> Halve(dng_host& host, const dng_image& image, dng_point origin, const dng_rect& bounds,
                                 TileOrder order) {
  auto half = MakeImage(host, bounds, image.Planes(), image.GetPixelType());
  BuildPyramidLevel(host, image, *half, {2, 2}, bounds, {.fOrigin = origin, .fOrder = order});
  return half;
}

}  // namespace

std::optional<dng_rect> NextLevelBounds(const dng_rect& area) {
  if (std::max(area.H(), area.W()) <= kLongestUnreducedSide) return std::nullopt;
  return dng_rect::OfSize((area.H() + 1) / 2, (area.W() + 1) / 2);
}

void zv_negative::BuildLevels(dng_host& host) {
  Require(FullImage() != nullptr, "No stage 3 image");
  for (uint32_t level = 1; level < kLevelCount; ++level) {
    const dng_rect area = LevelBounds(level - 1);
    const std::optional<dng_rect> bounds = NextLevelBounds(area);
    // A level that the reader made is of no use once the picture has been reduced to a proxy.
    if (fLevelImages[level] && fLevelImages[level]->Bounds() != bounds) fLevelImages[level].reset();
    if (!bounds) return;

    // The full image was written from the top down, so its last rows are the likeliest to be still in memory when it
    // is larger than the budget: the first level starts from them, and the save, which reads from the top, then
    // starts from the rows that the first level read last. Each level after it starts where the one before ended.
    const TileOrder order = level % 2 == 1 ? TileOrder::kReverse : TileOrder::kForward;
    if (!fLevelImages[level]) fLevelImages[level] = Halve(host, *LevelImage(level - 1), area.TL(), *bounds, order);
    if (const dng_image* mask = LevelTransparencyMask(level - 1); mask && !fLevelMasks[level]) {
      fLevelMasks[level] = Halve(host, *mask, area.TL(), *bounds, order);
    }
  }
}

void zv_negative::CalculateFlareForLog(dng_host& host) {
  if (!IsStage3Float() || !FullImage()) return;
  // Where the picture reaches true black, twelve stops below the white that it is shown with will do.
  fFlare = std::exp2(-12 - BaselineExposure());
  for (const zv_sample_range& range : GetMinMax32(host, *LevelImage(StatsLevel()))) {
    if (range.fMin > 0) fFlare = std::min<double>(fFlare, range.fMin);
  }
}
