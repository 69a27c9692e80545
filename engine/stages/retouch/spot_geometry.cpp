/*
 * Translates a spot's relative position into pixels of a chosen level. MakeShape yields the
 * outline, SourceOffset the whole-pixel step to the source, and the footprint combines the two
 * into the rectangles that the cache and the retouching go by.
 */
#include "stages/retouch/spot_geometry.h"

#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "negative/engine_negative.h"
#include "settings/masks/mask.h"
#include "settings/retouch/retouch_params.h"
#include "stages/retouch/masked_shape.h"
#include "stages/retouch/methods/heal.h"

std::unique_ptr<zv_shape> MakeShape(dng_host& host, const zv_negative& negative, const zv_retouch_area& spot,
                                    uint32_t level) {
  if (spot.fMasks.empty()) return nullptr;
  if (!spot.IsCircle()) return std::make_unique<zv_masked_shape>(negative, spot.fMasks, host.Allocator(), level);
  return std::make_unique<zv_ellipse>(zv_ellipse::FromNormalizedCircle(
      spot.Center(), spot.Radius(), negative.LevelBounds(level), negative.DefaultCropAspectRatio()));
}

dng_point SourceOffset(const zv_retouch_area& spot, const dng_rect& bounds) {
  // A source more than a picture away is as useless as any further one, and cannot overflow a rectangle.
  constexpr double kFurthest = 2;
  const auto pixels = [=](double distance, uint32_t side) {
    // Distances are fractions of the picture's sides: 0.15 of a width of 4000 is 600 pixels, and a
    // distance of 5 is cut to 2, or 8000 pixels.
    return RoundTo<int32_t>(Clamp(distance, -kFurthest, kFurthest) * side);
  };
  const dng_point_real64 distance = spot.fSource - spot.Center();
  return {pixels(distance.v, bounds.H()), pixels(distance.h, bounds.W())};
}

zv_spot_footprint::zv_spot_footprint(dng_host& host, const zv_negative& negative, const zv_retouch_area& spot,
                                     uint32_t level)
    : fOffset(SourceOffset(spot, negative.LevelBounds(level))) {
  if (const auto shape = MakeShape(host, negative, spot, level)) fBounds = shape->IntegerBounds();
  // Padding an empty rectangle would make it seem to read something. Left empty, the other two
  // make Reads false for any area.
  if (fBounds.IsEmpty()) return;
  fSurroundings = fBounds.Padded(spot.fSpotType == SpotType::kHeal ? kHealSpotPadding : 0);
  fSource = fSurroundings + fOffset;
}

dng_point_real64 MaskCentroid(const zv_retouch_area& spot, double aspect) {
  dng_point_real64 sum;
  double total = 0;
  for (const zv_mask_ref& mask : spot.fMasks) {
    if (!mask) continue;
    const auto* stroke = mask.As<zv_mask_paint>();
    const double weight = stroke ? static_cast<double>(stroke->fDabs.size()) : 1;
    // A stroke of three dabs centred at 0.2 and one other mask at 0.6 average to (3 x 0.2 + 0.6) /
    // 4 = 0.3.
    sum = sum + weight * mask->Center(aspect);
    total += weight;
  }
  // The total is zero when there are no masks, or only strokes without dabs.
  return total > 0 ? (1 / total) * sum : kNoMaskCenter;
}
