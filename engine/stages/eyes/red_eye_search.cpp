#include "stages/eyes/red_eye_search.h"

#include <algorithm>
#include <cmath>
#include <memory>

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

/// From the pixels of a render, through its crop, to fractions of the picture before and after its warps.
class RenderGeometry {
 public:
  RenderGeometry(const zv_negative& negative, const zv_params& settings, dng_point size)
      : fWarp(negative.MakeWarpTransform(settings, true)) {
    const dng_matrix toPixels = dng_matrix(3, 3, {double(size.v), 0, 0, 0, double(size.h), 0, 0, 0, 1}) *
                                CropRenderTransform(negative, settings.fCrop);
    fFromPixels = Invert(toPixels);
  }

  /// `spot` is in the render's pixels, a pixel's centre half a pixel beyond its index.
  zv_ellipse_geometry ToWarped(const zv_ellipse_geometry& spot, dng_point origin = {}) const {
    zv_ellipse_geometry centred = spot;
    centred.Offset(origin.h + 0.5, origin.v + 0.5);
    centred.alpha = Clamp(centred.alpha, -zv_ellipse_geometry::kMaxAlpha, zv_ellipse_geometry::kMaxAlpha);
    return zv_ellipse(centred).Transformed(fFromPixels).Geometry();
  }

  zv_ellipse_geometry Unwarp(const zv_ellipse_geometry& warped) const {
    return fWarp ? fWarp->UnwarpEllipse(zv_ellipse(warped)).Geometry() : warped;
  }

 private:
  std::unique_ptr<zv_warp_transform> fWarp;
  dng_matrix fFromPixels;
};

/// The level to read and the long side to render: the crop as it is when it is smaller than the search size, else
/// the search size from the smallest level that still has that many pixels, never enlarged from a smaller one.
std::pair<uint32_t, uint32_t> SearchLevel(const zv_negative& negative, const zv_crop_params& crop) {
  const bool cropped = crop.IsValid();
  const double fw = cropped ? crop.fRight - crop.fLeft : 1, fh = cropped ? crop.fBottom - crop.fTop : 1;
  uint32_t level = 0;
  for (; negative.HasLevel(level); ++level) {
    const dng_point size = negative.LevelBounds(level).Size();
    const uint32_t longSide = std::max(TruncateTo<uint32_t>(size.h * fw), TruncateTo<uint32_t>(size.v * fh));
    if (longSide < kSearchLongSide) return {level == 0 ? 0 : level - 1, level == 0 ? longSide : kSearchLongSide};
  }
  return {level > 0 ? level - 1 : 0, kSearchLongSide};
}

}  // namespace

bool FindRedEyes(zv_host& host, const zv_negative& negative, const zv_params& settings,
                 std::vector<zv_redeye_spot>& results) {
  const dng_sniffer_task_scope task(host.Sniffer(), "SearchForRedEye");
  if (negative.ColorChannels() == 1) return false;
  const zv_params clean = SettingsForDetection(host, negative, settings);

  const auto [level, longSide] = SearchLevel(negative, clean.fCrop);
  const dng_point size = negative.ScaledSizeForParams(clean, std::max(1U, longSide));
  const std::vector<uint8_t> pixels = RenderRGB(host, negative, clean, size, dng_rect(size), level);

  const RE::Image8 rgb(const_cast<uint8_t*>(pixels.data()), size.h, size.v, 3, ptrdiff_t(size.h) * 3);
  std::vector<zv_redeye_spot> found(kMaxWholePictureEyes, RE::BlankResult());
  uint32_t count = 0;
  if (RE::DetectRedEyes(DetectorParamsFor(host, 0, 0), rgb, found, count) != RE::kNoError || count == 0) return false;
  found.resize(count);

  // Small eyes are looked at again in the full picture. That search takes places with the warps and unwarps what it
  // finds itself.
  const RenderGeometry geometry(negative, clean, size);
  std::vector<zv_redeye_spot> confirmed;
  for (zv_redeye_spot& spot : found) {
    const zv_ellipse_geometry warped = geometry.ToWarped(spot.geometry);
    spot.geometry = geometry.Unwarp(warped);
    if (warped.MeanRadius() >= kSmallEye) {
      confirmed.push_back(spot);
      continue;
    }
    const dng_rect_real64 area(warped.y - 10 * warped.height, warped.x - 10 * warped.width,
                               warped.y + 10 * warped.height, warped.x + 10 * warped.width);
    zv_redeye_spot closer = RE::BlankResult();
    // A few pixels of red in the reduced picture may be anything. Where the full picture shows no pupil there, no
    // eye is repaired; else the closer look replaces the eye when it fits its pupil at least as well.
    if (!SearchForRedEye(host, negative, area, settings, kTapMode, 0, closer) || !(closer.strength > 0)) continue;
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
  const RenderGeometry geometry(negative, clean, size);
  found.geometry = geometry.Unwarp(geometry.ToWarped(found.geometry, dng_point(search.t, search.l)));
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
