/*
 * Finds a place from which a spot can be repaired, and fills in the sources that a list of spots
 * lacks. The spot's shape becomes a mask, the mask an outline, and offsets around it are filtered
 * by region and picture, then scored by how their outline differs from the spot's own. The best
 * score wins, subject to the crop and to what the place holds inside. Offsets are in whole pixels,
 * while spot centres, sources, regions and the crop are in fractions of the picture. Spots are
 * handled in list order, because each search sees the results of the earlier ones.
 */
#include "stages/retouch/search/source_search.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/simple_image.h"
#include "foundation/math/matrix.h"
#include "geometry/warp/warp_transform.h"
#include "negative/engine_negative.h"
#include "settings/params.h"
#include "stages/retouch/search/candidates.h"
#include "stages/retouch/search/interior.h"
#include "stages/retouch/search/signature.h"
#include "stages/retouch/spot_cache.h"
#include "stages/retouch/spot_geometry.h"
#include "stages/retouch/spot_masks.h"

namespace {

// These come on top of the four axes, so there are at most 40 directions, and with five rings at
// most 200 places.
constexpr uint32_t kDirectionCount = 36;
constexpr size_t kShortestBoundary = 4;

/// The part of the unwarped picture that the user sees.
class VisibleCrop {
 public:
  VisibleCrop(const zv_negative& negative, const zv_params& params)
      : fPicture(negative.LevelBounds(0)), fWarp(negative.MakeWarpTransform(params, true)) {
    // An invalid crop counts as the full frame. The transform maps the crop to the unit square,
    // which is why Shows tests for 0 to 1 and Center starts from (0.5, 0.5).
    const zv_crop_params crop = params.fCrop.IsValid() ? params.fCrop : zv_crop_params::FullFrame();
    fToCrop = crop.MakeTransform(negative.DefaultCropAspectRatio(), dng_rect(0, 0, 1, 1), {1, 1}, {});
  }

  /// In fractions of the picture.
  dng_point_real64 Center() const {
    // Runs the steps of Shows backwards: there the point is warped and then mapped into the crop,
    // here the crop is undone first.
    const dng_point_real64 warped = MapAffine(Invert(fToCrop), {0.5, 0.5});
    return fWarp ? fWarp->UnwarpPoint(warped) : warped;
  }

  /// The area is in pixels.
  bool OutsideCrop(const dng_rect& area) const {
    // One corner beyond the crop is enough, so an area that the crop cuts through at a corner
    // counts as outside.
    return !Shows(area.t, area.l) || !Shows(area.t, area.r) || !Shows(area.b, area.l) || !Shows(area.b, area.r);
  }

 private:
  bool Shows(double row, double col) const {
    const dng_point_real64 point((row - fPicture.t) / fPicture.H(), (col - fPicture.l) / fPicture.W());
    const auto [v, h] = MapAffine(fToCrop, fWarp ? fWarp->WarpPoint(point) : point);
    return v >= 0 && v <= 1 && h >= 0 && h <= 1;
  }

  dng_rect fPicture;
  std::unique_ptr<zv_warp_transform> fWarp;
  dng_matrix fToCrop;
};

// The comparisons are strict: a spot that just touches the picture's edge is not cut by it.
zv_edge_flags SidesBeyond(const dng_rect& area, const dng_rect& picture) {
  return {area.t < picture.t, area.l < picture.l, picture.b < area.b, picture.r < area.r};
}

/// Leaves the candidates alone unless the spot itself keeps to a region, and enough of them do too.
void KeepWithinRegion(std::vector<dng_point>& candidates, std::span<const RetouchSourceRegion> regions,
                      const dng_rect& spot, const dng_rect& picture) {
  constexpr size_t kFewestCandidates = 16;
  const auto meets = [&](const dng_rect& area, const dng_rect_real64& part) {
    // Fractions outside 0 to 1 are held to the picture. On a side of 4000 pixels, 0.25 gives 1000,
    // counted from the picture's own corner, which is added below.
    const auto pixels = [](double fraction, uint32_t side) { return TruncateTo<int32_t>(Clamp01(fraction) * side); };
    const dng_rect rect(pixels(part.t, picture.H()), pixels(part.l, picture.W()), pixels(part.b, picture.H()),
                        pixels(part.r, picture.W()));
    return (area & (rect + picture.TL())).NotEmpty();
  };
  const auto region = std::ranges::find_if(regions, [&](const auto& one) { return meets(spot, one.fRegion); });
  const auto strays = [&](const dng_rect& area) {
    return !meets(area, region->fRegion) ||
           std::ranges::any_of(region->fAvoided, [&](const dng_rect_real64& part) { return meets(area, part); });
  };
  // The test for the end must come first, since strays reads the region that was found.
  if (region == regions.end() || strays(spot)) return;

  // Works on a copy, so that the full list survives if too few remain: with 15 left the region is
  // ignored, with 16 it is obeyed.
  std::vector<dng_point> within = candidates;
  std::erase_if(within, [&](dng_point offset) { return strays(spot.Padded(1) + offset); });
  if (within.size() >= kFewestCandidates) candidates = std::move(within);
}

std::vector<dng_point> CandidatesFor(const zv_retouch_area& spot, const dng_pixel_buffer& mask, zv_edge_flags cut) {
  // One generator serves both the directions and the distances, so the order of these calls is
  // part of what a seed yields.
  zv_search_jitter jitter(spot.fSeed);
  const std::vector<dng_point_real64> directions = MakeSearchDirections(kDirectionCount, cut, jitter);
  const double diameter = std::max(mask.Area().W(), mask.Area().H()) + 1;
  // A circle moved by its width and one pixel more is clear of itself whatever the direction, so
  // it needs no measuring against the mask.
  const std::vector<double> clearances =
      spot.IsCircle() ? std::vector(directions.size(), diameter) : ShapeClearanceDistances(directions, mask);
  return MakeCandidates(directions, clearances, jitter);
}

/// The picture as the earlier spots leave it. Their results are read where they lie in the cache, which spares a copy
/// of the whole picture.
class zv_search_picture {
 public:
  zv_search_picture(dng_host& host, const zv_negative& negative, const zv_retouch_params& earlier)
      : fApplied(ComputeRetouch(host, negative, earlier)), fLayers{negative.FullImage()} {
    for (const auto& entry : fApplied->Entries()) {
      // The picture comes first and the spots' images follow in list order, because sampling lets
      // the later layer win.
      if (entry->fImages[0]) fLayers.push_back(entry->fImages[0].get());
    }
  }

  std::span<const dng_image* const> Layers() const { return fLayers; }

 private:
  // Keeps alive the images that fLayers points to, so it must be held as long as the layers are in
  // use.
  std::shared_ptr<const zv_retouch_preserve_list> fApplied;
  std::vector<const dng_image*> fLayers;
};

std::vector<float> ScoreCandidates(dng_host& host, const zv_search_picture& picture,
                                   const zv_boundary_signature& wanted, std::span<const dng_point> boundary,
                                   std::span<const dng_point> candidates, bool heal) {
  std::vector<float> scores(candidates.size());
  ParallelFor(host, static_cast<uint32_t>(candidates.size()), [&](uint32_t index, uint32_t) {
    // Each task writes its own slot, so no lock is needed. The spot's unknown points are passed on
    // so that both spreads and means cover the same points.
    scores[index] =
        wanted.Difference(SampleBoundary(picture.Layers(), boundary, candidates[index], heal, wanted.fUnknown));
  });
  return scores;
}

/// The best within the crop, unless one outside it is at least twice as good. Ties go to the earlier, nearer one. A
/// place that holds a feature is passed over, unless every place does; only the places that might be chosen are
/// looked into.
std::optional<dng_point> ChooseCandidate(std::span<const dng_point> candidates, std::span<const float> scores,
                                         const dng_rect& area, const VisibleCrop& crop,
                                         const std::function<bool(dng_point)>& holdsFeature) {
  std::vector<size_t> order(candidates.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::stable_sort(order, {}, [&](size_t index) { return scores[index]; });

  const auto choose = [&](bool passOverFeatures) -> std::optional<dng_point> {
    std::optional<size_t> best, visible;
    // Goes from the lowest score up: the first place accepted is the best, and the first one
    // within the crop ends the walk. If the best scores 10 outside the crop, a visible place at 19
    // is taken, but one at 20 is not.
    for (const size_t index : order) {
      // Looking inside a place means sampling it again, so it is done lazily, in order of score,
      // and not at all in the second pass.
      if (passOverFeatures && holdsFeature(candidates[index])) continue;
      if (!best) best = index;
      if (!crop.OutsideCrop(area + candidates[index])) visible = index;
      if (visible) break;
    }
    if (!best) return std::nullopt;
    return visible && scores[*visible] < 2 * scores[*best] ? candidates[*visible] : candidates[*best];
  };
  const std::optional<dng_point> clean = choose(true);
  return clean ? clean : choose(false);
}

}  // namespace

std::optional<dng_point_real64> FindRetouchSource(dng_host& host, const zv_negative& negative, const zv_params& params,
                                                  const zv_retouch_area& spot,
                                                  std::span<const RetouchSourceRegion> regions) {
  // The sampling reads the picture as its first layer, so there must be one.
  if (!negative.FullImage()) return std::nullopt;
  const auto shape = MakeShape(host, negative, spot);
  if (!shape) return std::nullopt;
  // No heal takes pixels from the margin that a sensor has around the picture.
  const dng_rect picture = negative.LevelBounds(0);
  const dng_rect bounds = shape->IntegerBounds();
  // The extra pixel gives the spot a clear rim, without which its outermost pixels would lie on
  // the mask's edge and be missing from the outline. Where the picture cuts the spot, the rim is
  // lost and that side adds no outline.
  const dng_rect area = bounds.Padded(1) & picture;
  if (area.IsEmpty()) return std::nullopt;

  dng_simple_image mask(area, 1, PixelType::kUint8, host.Allocator());
  GenerateBinaryMask(host, mask, *shape);
  const std::vector<dng_point> boundary = FindHardBoundary(mask.Buffer());
  if (boundary.size() < kShortestBoundary) return std::nullopt;

  // Takes the bounds before clipping; the clipped area could never reach beyond the picture.
  std::vector<dng_point> candidates = CandidatesFor(spot, mask.Buffer(), SidesBeyond(bounds, picture));
  KeepWithinRegion(candidates, regions, bounds, picture);
  // An offset of zero would match the spot with itself perfectly. Places that leave the picture go
  // too, as their samples there would be black.
  std::erase_if(candidates,
                [&](dng_point offset) { return offset == dng_point() || !picture.Contains(area + offset); });

  const bool heal = spot.fSpotType == SpotType::kHeal;
  const zv_search_picture seen(host, negative, params.fAdjust.fRetouch);
  const zv_boundary_signature wanted = SampleOwnBoundary(seen.Layers(), boundary, heal);
  const std::vector<float> scores = ScoreCandidates(host, seen, wanted, boundary, candidates, heal);

  const zv_interior_probe probe(mask.Buffer(), boundary);
  // The spot measured in its own place is the yardstick. HoldsFeature uses just its outline
  // figures, so whatever mark lies inside the spot does not loosen the limits.
  const zv_place_roughness around = probe.Measure(seen.Layers(), {});
  const auto holdsFeature = [&](dng_point offset) { return probe.Measure(seen.Layers(), offset).HoldsFeature(around); };
  const std::optional<dng_point> offset =
      ChooseCandidate(candidates, scores, area, VisibleCrop(negative, params), holdsFeature);
  if (!offset) return std::nullopt;
  // A shift of 50 pixels in a picture 1000 high moves the centre by 0.05.
  return spot.Center() + dng_point_real64(double(offset->v) / picture.H(), double(offset->h) / picture.W());
}

zv_retouch_area FindSource(dng_host& host, const zv_negative& negative, const zv_params& params, uint32_t index) {
  zv_retouch_area spot = params.fAdjust.fRetouch.Area(index);
  // Added as unsigned, so the largest seed wraps to the smallest instead of overflowing. A seed of
  // 0 becomes 1, which switches the jitter on.
  spot.fSeed = static_cast<int32_t>(static_cast<uint32_t>(spot.fSeed) + 1);

  zv_params before = params;
  before.fAdjust.fRetouch.Reset();
  // Leaves out the spot itself, whose old source would otherwise already show in the picture being
  // searched, and the later spots. The crop and the other settings stay as they were.
  for (const zv_retouch_area& earlier : std::span(params.fAdjust.fRetouch.Areas()).first(index)) {
    if (earlier.HasSource()) before.fAdjust.fRetouch.AddArea(earlier);
  }

  if (const auto found = FindRetouchSource(host, negative, before, spot)) {
    spot.fSource = *found;
  } else {
    const dng_point_real64 centroid = MaskCentroid(spot, negative.DefaultCropAspectRatio());
    // Moves the spot so that its centroid, not its centre, lands in the middle of the crop. With a
    // centre at 0.30, a centroid at 0.32 and the middle at 0.50, the source is 0.48.
    spot.fSource = VisibleCrop(negative, params).Center() - centroid + spot.Center();
  }
  spot.fSourceState = SpotSourceState::kAutoComputed;
  spot.Normalize();
  return spot;
}

void FindMissingSources(dng_host& host, const zv_negative& negative, zv_params& params) {
  zv_retouch_params& spots = params.fAdjust.fRetouch;
  for (uint32_t index = 0; index < spots.Count(); ++index) {
    // Each result is stored before the next search, so a later spot sees the picture with this one
    // applied.
    if (!spots.Area(index).HasSource()) spots.SetArea(index, FindSource(host, negative, params, index));
  }
}
