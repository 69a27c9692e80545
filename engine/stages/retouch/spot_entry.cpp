/*
 * Computes one spot and the rectangles of pixels it changes on each level of the negative.
 * RetouchSpot copies the source and destination areas from the base, pastes the earlier spots into
 * both, and has the clone or heal method work on the copies, so the base is never written. The
 * changed part becomes level 0 of the entry, and BuildReducedLevels derives the smaller levels
 * from the padded destination.
 */
#include "stages/retouch/spot_entry.h"

#include "foundation/core/scalar.h"
#include "foundation/geometry/shape.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/parallel_for.h"
#include "negative/engine_negative.h"
#include "negative/profiles/color_spec.h"
#include "render/pyramid/box_pyramid.h"
#include "settings/adjust/adjust_params.h"
#include "stages/retouch/methods/clone.h"
#include "stages/retouch/methods/heal.h"
#include "stages/retouch/spot_geometry.h"

// BuildReducedLevels indexes the entry's array by the negative's levels, so a different count
// could run past its end.
static_assert(zv_retouch_spot_entry::kLevelCount == zv_negative::kLevelCount);
static_assert(zv_retouch_spot_entry::kLevelReach >= kHealSpotPadding, "The work area serves both");

namespace {

std::unique_ptr<dng_image> Excerpt(dng_host& host, const dng_image& image, const dng_rect& area) {
  auto part = MakeImage(host, area, image.Planes(), image.GetPixelType());
  ParallelForRows(host, area, [&](const dng_rect& band, uint32_t) { part->CopyArea(image, band, 0, image.Planes()); });
  return part;
}

std::unique_ptr<dng_image> MakeWorkImage(dng_host& host, const dng_image& base, const dng_rect& area,
                                         std::span<const zv_retouch_spot_entry* const> earlier) {
  auto work = Excerpt(host, base, area & base.Bounds());
  for (const zv_retouch_spot_entry* entry : earlier) {
    // Later spots overwrite earlier ones here just as they do when a finished list is pasted. An
    // entry that changed nothing has no image.
    const dng_image* spot = entry->fImages[0].get();
    const dng_rect overlap = spot ? spot->Bounds() & work->Bounds() : dng_rect();
    if (overlap.NotEmpty()) work->CopyArea(*spot, overlap, 0, base.Planes());
  }
  return work;
}

/// Under the default white balance, so that no slider makes a spot stale.
dng_vector DefaultNeutral(const zv_retouch_base& base) {
  if (base.fImage.Planes() != 3) return {};
  // Without three channels there is no camera white to derive, so all count alike.
  if (base.fNegative.ColorChannels() != 3) return dng_vector_3(1, 1, 1);
  zv_host host;
  zv_adjust_params defaults;
  base.fNegative.MakeDefaultParams(defaults);
  return base.fNegative.ColorSpecForParams(host, defaults)->CameraWhite();
}

/// The pixels of a reduction by `factor` to which any of the area contributes.
dng_rect Reduced(const dng_rect& area, int32_t factor) {
  // Rounds outwards, for negative coordinates too: by a factor of 4, the span from 5 to 9 becomes
  // 1 to 3.
  return {FloorDivide(area.t, factor), FloorDivide(area.l, factor), CeilDivide(area.b, factor),
          CeilDivide(area.r, factor)};
}

/// Halves again and again on the grid of the negative's own levels, so that what the spot left alone equals them and
/// the pasted rectangle cannot be seen.
void BuildReducedLevels(dng_host& host, const zv_negative& negative, std::unique_ptr<dng_image> finer,
                        zv_retouch_spot_entry& entry) {
  constexpr int32_t kReach = zv_retouch_spot_entry::kLevelReach;
  const dng_point origin = negative.LevelBounds(0).TL();
  const dng_rect changed = entry.fImages[0]->Bounds() - origin;
  const dng_rect cells = Reduced(changed, kReach);
  // Whole cells of 32 give every reduced pixel all the finer ones it is made from. A change from
  // 40 to 70 needs 32 to 96, which is 16 to 48 on level 1 and 1 to 3 on level 5. Widening to cells
  // adds less than 32 on a side, so the padded work image covers it wherever the picture does.
  const dng_rect needed(cells.t * kReach, cells.l * kReach, cells.b * kReach, cells.r * kReach);

  for (uint32_t level = 1; negative.HasLevel(level); ++level) {
    const dng_rect bounds = negative.LevelBounds(level);
    const dng_rect kept = Reduced(changed, 1 << level) & bounds;
    if (kept.IsEmpty()) return;
    auto half = MakeImage(host, Reduced(needed, 1 << level) & bounds, finer->Planes(), finer->GetPixelType());
    // Only the full-size image carries the negative's origin in its coordinates; the reduced ones
    // already count from zero.
    BuildPyramidLevel(host, *finer, *half, {2, 2}, half->Bounds(), {.fOrigin = level == 1 ? origin : dng_point()});
    // The entry keeps just the changed pixels, while the wider image goes on to feed the next
    // level.
    entry.fImages[level] = Excerpt(host, *half, kept);
    finer = std::move(half);
  }
}

}  // namespace

zv_retouch_base zv_retouch_base::FullImage(const zv_negative& negative) {
  // The base holds references, so a null image has to be caught before it is dereferenced. The
  // negative must outlive the base.
  Require(negative.FullImage() != nullptr, "Bad base image in ComputeRetouch");
  return {negative, *negative.FullImage(), negative.UniqueID(), negative.Stage3BlackLevelNormalized()};
}

uint64_t zv_retouch_spot_entry::Size() const {
  // The cache adds this on storing and subtracts it on evicting, so it must not change in between.
  uint64_t bytes = sizeof(*this);
  for (const auto& image : fImages) {
    if (image) bytes += image->Bounds().PixelCount() * image->Planes() * image->PixelSize();
  }
  return bytes;
}

zv_retouch_spot_entry RetouchSpot(dng_host& host, const zv_retouch_base& base, const zv_retouch_area& spot,
                                  const zv_spot_footprint& footprint,
                                  std::span<const zv_retouch_spot_entry* const> earlier) {
  const dng_rect limit = base.fNegative.LevelBounds(0) & base.fImage.Bounds();
  // Drops the pixels whose source would lie off the picture. With a limit from 0 to 100 and an
  // offset of 30, a spot from 60 to 80 changes only 60 to 70, which it takes from 90 to 100.
  const dng_rect changed = footprint.fBounds & base.fImage.Bounds() & (limit - footprint.fOffset);
  if (changed.IsEmpty()) return {};

  // Source and destination are separate copies, so where they overlap, what is written to one does
  // not show up in the other.
  const auto source = MakeWorkImage(host, base.fImage, footprint.fSource, earlier);
  auto destination = MakeWorkImage(host, base.fImage, changed.Padded(zv_retouch_spot_entry::kLevelReach), earlier);
  // Never null here: a spot without masks has empty bounds and has already returned.
  const auto shape = MakeShape(host, base.fNegative, spot);
  const zv_spot_transfer transfer{*shape,        footprint.fOffset,    limit,           spot.fOpacity,
                                  spot.fFeather, DefaultNeutral(base), base.fBlackLevel};
  if (spot.fSpotType == SpotType::kHeal) {
    HealSpot(host, *source, *destination, transfer, base.fImage.Bounds(), spot.fMethod, spot.fHealVersion);
  } else {
    CloneSpot(host, *source, *destination, transfer);
  }

  zv_retouch_spot_entry entry;
  // Must come before the levels are built, because they take the changed rectangle from this image
  // and consume the destination.
  entry.fImages[0] = Excerpt(host, *destination, changed);
  BuildReducedLevels(host, base.fNegative, std::move(destination), entry);
  return entry;
}
