#include "stages/eyes/red_eye_search.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/core/orientation.h"
#include "foundation/core/scalar.h"
#include "foundation/geometry/area_transform.h"
#include "foundation/geometry/ellipse.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "foundation/math/matrix.h"
#include "geometry/warp/warp_transform.h"
#include "negative/engine_negative.h"
#include "render/context/render.h"
#include "render/pipe/image_stages.h"
#include "settings/params.h"
#include "stages/eyes/eye_detector.h"

namespace {

constexpr uint32_t kSearchLongSide = 1024;
constexpr uint32_t kMaxWholePictureEyes = 12;
constexpr double kSmallEye = 0.005;  ///< Of the picture, in mean radius: such eyes are looked at again at full size.
constexpr int32_t kTapMode = 2;
constexpr double kCloserSearch = 1.5;  ///< How much closer than the whole picture's a crop's own search must look.
constexpr uint32_t kQuarterTurns = 3;  ///< The bits of an orientation's code that turn it.

/// A copy of the settings that shows the picture in colour, as the user sees it, without any view aids. The
/// detector's tests of redness and skin are made on the display's colours: the wider space of a saved file pales a
/// red pupil and lifts the shadows around it.
zv_params SettingsForDetection(zv_host& host, const zv_negative& negative, const zv_params& settings) {
  zv_params clean = settings;
  clean.fAdjust.SetSwitch(Switch::kConvertToGrayscale, false);
  clean.fView = zv_view_options();
  clean.fOutputSpace.SetBuiltIn(ColorSpaceCode::kSRGB);
  negative.AdjustParamsWithRetouch(host, clean);
  negative.PrepareForRender(host, clean);
  return clean;
}

RE::DetectorParams DetectorParamsFor(zv_host& host, int32_t mode, int32_t petEye) {
  RE::DetectorParams params = RE::DefaultDetectorParams();
  params.mode = mode;
  params.petEye = petEye;
  // Each search polls its own host, so that a nested search cannot leave another without its sniffer.
  params.checkAbort = [&host] { host.SniffForAbort(); };
  return params;
}

/// The render of `area`, as interleaved 8-bit RGB of the area's size; black where the area leaves the picture.
std::vector<uint8_t> RenderRGB(zv_host& host, const zv_negative& negative, const zv_params& settings, dng_point size,
                               const dng_rect& area, uint32_t level) {
  std::vector<uint8_t> pixels(size_t(area.W()) * area.H() * 3);
  dng_pixel_buffer buffer(area, 0, 3, PixelType::kUint8, PlanarConfiguration::kInterleaved, pixels.data());
  const dng_rect inside = area & dng_rect(size);
  if (inside.IsEmpty()) return pixels;
  std::unique_ptr<dng_image> image = host.Make_dng_image(inside, 3, PixelType::kUint8);
  zv_stage_put_image sink(*image);
  RenderToStage(host, sink, negative, settings, size, inside, level);
  dng_pixel_buffer part = buffer.View(inside);
  image->Get(part);
  return pixels;
}

/// The render of `area`, which lies inside the picture, turned by `orientation`: interleaved 8-bit RGB of the turned
/// area's size.
std::vector<uint8_t> RenderTurnedRGB(zv_host& host, const zv_negative& negative, const zv_params& settings,
                                     dng_point size, const dng_rect& area, uint32_t level,
                                     dng_orientation orientation) {
  std::unique_ptr<dng_image> image = host.Make_dng_image(area, 3, PixelType::kUint8);
  zv_stage_put_image sink(*image);
  RenderToStage(host, sink, negative, settings, size, area, level);
  image->Rotate(orientation);
  std::vector<uint8_t> pixels(size_t(area.W()) * area.H() * 3);
  dng_pixel_buffer buffer(image->Bounds(), 0, 3, PixelType::kUint8, PlanarConfiguration::kInterleaved, pixels.data());
  image->Get(buffer);
  return pixels;
}

/// `spot` in a render's pixels, a pixel's centre half a pixel beyond its index, to fractions of the picture with its
/// warps; `toFractions` acts on (v, h, 1). A spot is stored as the index of a pixel of the full-size picture over its
/// size, `fullSize`, as the repair reads it and as other writers store it.
zv_ellipse_geometry PixelsToFractions(const zv_ellipse_geometry& spot, const dng_matrix& toFractions,
                                      dng_point fullSize) {
  zv_ellipse_geometry centred = spot;
  centred.Offset(0.5, 0.5);
  centred.alpha = Clamp(centred.alpha, -zv_ellipse_geometry::kMaxAlpha, zv_ellipse_geometry::kMaxAlpha);
  zv_ellipse_geometry stored = zv_ellipse(centred).Transformed(toFractions).Geometry();
  stored.Offset(-0.5 / fullSize.h, -0.5 / fullSize.v);
  return stored;
}

/// From fractions of the picture with its warps to those of the picture without them; `warp` is null without warps.
zv_ellipse_geometry Unwarped(const zv_warp_transform* warp, const zv_ellipse_geometry& warped) {
  return warp ? warp->UnwarpEllipse(zv_ellipse(warped)).Geometry() : warped;
}

/// Pixels of `area` in a render of `size` to fractions of it.
dng_matrix AreaToFractions(const dng_rect& area, dng_point size) {
  return dng_matrix_3by3(1.0 / size.v, 1.0 / size.h, 1) * dng_matrix_3by3(1, 0, area.t, 0, 1, area.l, 0, 0, 1);
}

/// Where the crop lies, in fractions of the picture with its warps and without its crop: its corners, which decide what
/// it shows, and its upright bounds, over which a small crop is searched again closer, so that a straightened crop
/// does not tilt the faces in it; those bounds reach beyond the crop by a margin that keeps whole a face that the
/// crop's edge cuts.
class SearchFrame {
 public:
  static constexpr double kMargin = 0.15;  ///< Of the crop's longer side, on every side.

  SearchFrame(const zv_negative& negative, const zv_crop_params& crop) {
    const dng_point picture = negative.ComputeScaledSize(zv_crop_params(), 1.0);
    fCropped = crop.IsValid();
    fCorners =
        fCropped ? crop.Corners(negative.DefaultCropAspectRatio()) : zv_crop_corners{{{0, 0}, {0, 1}, {1, 1}, {1, 0}}};
    const dng_point cropSize = negative.ComputeScaledSize(crop, 1.0);
    fCropLongSide = std::max({cropSize.v, cropSize.h, 1});
    const double margin = kMargin * fCropLongSide;
    const auto [low, high] = std::ranges::minmax(fCorners, {}, &dng_point_real64::v);
    const auto [left, right] = std::ranges::minmax(fCorners, {}, &dng_point_real64::h);
    fBounds = {Clamp(low.v - margin / picture.v, 0, 1), Clamp(left.h - margin / picture.h, 0, 1),
               Clamp(high.v + margin / picture.v, 0, 1), Clamp(right.h + margin / picture.h, 0, 1)};
  }

  /// The crop's long side, in pixels of the whole picture.
  int32_t CropLongSide() const { return fCropLongSide; }

  /// The bounds in pixels of a render of the whole picture at `size`.
  dng_rect Area(dng_point size) const {
    const dng_rect area(FloorTo<int32_t>(fBounds.t * size.v), FloorTo<int32_t>(fBounds.l * size.h),
                        CeilTo<int32_t>(fBounds.b * size.v), CeilTo<int32_t>(fBounds.r * size.h));
    return area & dng_rect(size);
  }

  bool Shows(dng_point_real64 place) const {
    if (!fCropped) return true;
    // The corners go round clockwise on the screen, so the place lies to the right of each edge.
    for (size_t i = 0; i < fCorners.size(); ++i) {
      const dng_point_real64 from = fCorners[i], to = fCorners[(i + 1) % fCorners.size()];
      if ((to.h - from.h) * (place.v - from.v) - (to.v - from.v) * (place.h - from.h) < 0) return false;
    }
    return true;
  }

 private:
  bool fCropped = false;
  zv_crop_corners fCorners;
  int32_t fCropLongSide = 1;
  dng_rect_real64 fBounds;
};

/// The size of a render of the whole picture at `scale` (at most 1) of its own.
dng_point RenderSize(const zv_negative& negative, const zv_params& whole, double scale) {
  const dng_point picture = negative.ComputeScaledSize(zv_crop_params(), 1.0);
  const int32_t pictureLongSide = std::max({picture.v, picture.h, 1});
  return negative.ScaledSizeForParams(whole, std::max(1U, RoundTo<uint32_t>(scale * pictureLongSide)));
}

/// The eyes that the detector finds in `area` of a render of the whole picture at `size`, turned as the user sees it;
/// their geometry in fractions of the picture with its warps.
std::vector<zv_redeye_spot> DetectInArea(zv_host& host, const zv_negative& negative, const zv_params& whole,
                                         dng_point size, const dng_rect& area, dng_orientation orientation) {
  if (area.IsEmpty()) return {};
  const uint32_t level = negative.LevelCountAtLeast(uint32_t(std::max(size.v, size.h)));
  const std::vector<uint8_t> pixels = RenderTurnedRGB(host, negative, whole, size, area, level, orientation);

  const dng_point turned = orientation.FlipD() ? Transpose(area.Size()) : area.Size();
  const RE::Image8 rgb(const_cast<uint8_t*>(pixels.data()), turned.h, turned.v, 3, ptrdiff_t(turned.h) * 3);
  std::vector<zv_redeye_spot> found(kMaxWholePictureEyes, RE::BlankResult());
  uint32_t count = 0;
  if (RE::DetectRedEyes(DetectorParamsFor(host, 0, 0), rgb, found, count) != RE::kNoError) return {};
  found.resize(count);

  // Turned pixels, to the unit square of the area as rendered, to its pixels, to fractions of the picture.
  const dng_matrix toFractions =
      AreaToFractions(area, size) * dng_matrix_3by3(area.H(), 0, 0, 0, area.W(), 0, 0, 0, 1) *
      Invert(orientation.ToMatrix(false)) * dng_matrix_3by3(1.0 / turned.v, 1.0 / turned.h, 1);
  const dng_point fullSize = negative.LevelBounds(0).Size();
  for (zv_redeye_spot& spot : found) spot.geometry = PixelsToFractions(spot.geometry, toFractions, fullSize);
  return found;
}

bool Overlaps(const zv_ellipse_geometry& a, const zv_ellipse_geometry& b) {
  return std::hypot(a.x - b.x, a.y - b.y) < a.MeanRadius() + b.MeanRadius();
}

}  // namespace

bool FindRedEyes(zv_host& host, const zv_negative& negative, const zv_params& settings,
                 std::vector<zv_redeye_spot>& results) {
  const dng_sniffer_task_scope task(host.Sniffer(), "SearchForRedEye");
  if (negative.ColorChannels() == 1) return false;
  zv_params whole = SettingsForDetection(host, negative, settings);
  const SearchFrame frame(negative, whole.fCrop);
  whole.fCrop.Clear();

  // The detector finds upright faces. The picture is searched the way up that the user sees it and, when the user has
  // turned it, also the way up that the camera recorded; the faces of a picture mostly stand the same way, and the
  // way that finds more eyes is taken.
  const dng_orientation own = negative.ComputeOrientation();
  std::vector<dng_orientation> views{own + settings.fView.fOrientation};
  if ((settings.fView.fOrientation.Code() & kQuarterTurns) != 0) views.push_back(own);

  // The whole picture is searched as it is without a crop, so that a crop finds the eyes that it shows of those. A
  // small crop is searched again closer, over its own bounds, for eyes too small to find in the whole picture.
  const dng_point picture = negative.ComputeScaledSize(zv_crop_params(), 1.0);
  const double wholeScale = std::min(1.0, double(kSearchLongSide) / std::max({picture.v, picture.h, 1}));
  const double cropScale = std::min(1.0, double(kSearchLongSide) / frame.CropLongSide());
  std::vector<zv_redeye_spot> found;
  for (const dng_orientation view : views) {
    std::vector<zv_redeye_spot> seen;
    const auto keep = [&](const std::vector<zv_redeye_spot>& spots) {
      for (const zv_redeye_spot& spot : spots) {
        const auto same = [&](const zv_redeye_spot& other) { return Overlaps(spot.geometry, other.geometry); };
        if (seen.size() < kMaxWholePictureEyes && frame.Shows({spot.geometry.y, spot.geometry.x}) &&
            std::ranges::none_of(seen, same)) {
          seen.push_back(spot);
        }
      }
    };
    const dng_point wholeSize = RenderSize(negative, whole, wholeScale);
    keep(DetectInArea(host, negative, whole, wholeSize, dng_rect(wholeSize), view));
    if (cropScale >= kCloserSearch * wholeScale) {
      const dng_point size = RenderSize(negative, whole, cropScale);
      keep(DetectInArea(host, negative, whole, size, frame.Area(size), view));
    }
    if (seen.size() > found.size()) found = std::move(seen);
  }

  // Small eyes are looked at again in the full picture. That search takes places with the warps and unwarps what it
  // finds itself.
  const std::unique_ptr<zv_warp_transform> warp = negative.MakeWarpTransform(whole, true);
  std::vector<zv_redeye_spot> confirmed;
  for (zv_redeye_spot& spot : found) {
    const zv_ellipse_geometry warped = spot.geometry;
    spot.geometry = Unwarped(warp.get(), warped);
    if (warped.MeanRadius() >= kSmallEye) {
      confirmed.push_back(spot);
      continue;
    }
    const dng_rect_real64 search(warped.y - 10 * warped.height, warped.x - 10 * warped.width,
                                 warped.y + 10 * warped.height, warped.x + 10 * warped.width);
    zv_redeye_spot closer = RE::BlankResult();
    // A few pixels of red in the reduced picture may be anything. Where the full picture shows no pupil there, no
    // eye is repaired; else the closer look replaces the eye when it fits its pupil at least as well.
    if (!SearchForRedEye(host, negative, search, settings, kTapMode, 0, closer) || !(closer.strength > 0)) continue;
    confirmed.push_back(closer.strength >= spot.strength ? closer : spot);
  }
  if (confirmed.empty()) return false;
  results = std::move(confirmed);
  return true;
}

bool SearchForRedEye(zv_host& host, const zv_negative& negative, const dng_rect_real64& area, const zv_params& settings,
                     int32_t mode, int32_t petEye, zv_redeye_spot& result) {
  const dng_sniffer_task_scope task(host.Sniffer(), "SearchForRedEye");
  if (negative.ColorChannels() == 1) return false;
  zv_params clean = SettingsForDetection(host, negative, settings);
  clean.fCrop.Clear();

  const dng_point size = negative.LevelBounds(0).Size();
  const auto edge = [](double fraction, int32_t side) { return RoundTo<int32_t>(fraction * side); };
  const dng_rect search(SafeInt32Sub(edge(area.t, size.v), 2), SafeInt32Sub(edge(area.l, size.h), 2),
                        SafeAdd<int32_t>(edge(area.b, size.v), 2), SafeAdd<int32_t>(edge(area.r, size.h), 2));
  if (search.IsEmpty()) return false;
  const std::vector<uint8_t> pixels = RenderRGB(host, negative, clean, size, search, 0);

  const RE::Image8 rgb(const_cast<uint8_t*>(pixels.data()), int32_t(search.W()), int32_t(search.H()), 3,
                       ptrdiff_t(search.W()) * 3);
  zv_redeye_spot found = RE::BlankResult();
  uint32_t count = 0;
  if (RE::DetectRedEyes(DetectorParamsFor(host, mode, petEye), rgb, {&found, 1}, count) != RE::kNoError || count != 1) {
    return false;
  }
  found.geometry = Unwarped(negative.MakeWarpTransform(clean, true).get(),
                            PixelsToFractions(found.geometry, AreaToFractions(search, size), size));
  result = found;
  return true;
}

bool SearchForRedEyeInArea(zv_host& host, const zv_negative& negative, const dng_rect_real64& area,
                           const zv_params& settings, bool regions, zv_redeye_spot& result) {
  return SearchForRedEye(host, negative, area, settings, regions ? 1 : kTapMode, 0, result);
}

bool SearchForPetEye(zv_host& host, const zv_negative& negative, const dng_rect_real64& area, const zv_params& settings,
                     zv_redeye_spot& result) {
  return SearchForRedEye(host, negative, area, settings, kTapMode, 1, result);
}
