#include "api/view/still_render.h"

#include <algorithm>

#include "foundation/core/scalar.h"
#include "foundation/image/image.h"
#include "geometry/valid_area/crop_fitting.h"
#include "negative/engine_negative.h"
#include "render/context/render.h"
#include "settings/params.h"

namespace {

constexpr int32_t kLargestSmallPreview = 320;

dng_point FittedWithin(dng_point size, dng_point bounds) {
  double scale = 1;
  if (bounds.h > 0) scale = std::min(scale, double(bounds.h) / size.h);
  if (bounds.v > 0) scale = std::min(scale, double(bounds.v) / size.v);
  return {std::max(RoundTo<int32_t>(size.v * scale), 1), std::max(RoundTo<int32_t>(size.h * scale), 1)};
}

std::unique_ptr<dng_image> Turned(std::unique_ptr<dng_image> image, dng_orientation orientation) {
  image->Rotate(orientation);
  return image;
}

/// What the user has turned the picture by, beyond its own orientation, which the frame follows.
void TakeUserOrientation(const zv_negative& negative, zv_params& params, dng_orientation total) {
  params.fView.fOrientation = negative.ComputeOrientation().Inverse() + total;
}

}  // namespace

void PrepareForDisplay(zv_host& host, const zv_negative& negative, zv_params& params, RenderKind kind) {
  params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kSRGB);
  params.fOutputDepth = 8;
  params.fView.SetRenderKind(kind);
  negative.PrepareForRender(host, params);
}

std::unique_ptr<dng_image> RenderImageAtSize(zv_host& host, const zv_negative& negative, zv_params params,
                                             dng_orientation orientation, dng_point bounds) {
  PrepareForDisplay(host, negative, params, RenderKind::kSave);
  TakeUserOrientation(negative, params, orientation);
  const dng_point size =
      FittedWithin(negative.ComputeScaledSize(params), orientation.FlipD() ? Transpose(bounds) : bounds);
  return Turned(RenderToImage(host, negative, params, size), orientation);
}

std::unique_ptr<dng_image> RenderThumbnailImage(zv_host& host, const zv_negative& negative, zv_params params,
                                                dng_orientation orientation, int32_t side) {
  Require(side > 0, "A thumbnail needs a size");
  if (!params.fCrop.IsValid()) params.fCrop.Reset();
  SetAspectRatio(params.fCrop, 1, negative.DefaultCropAspectRatio());
  // Masks that were made for the view are good enough here, and remaking them would slow the view down.
  params.fView.fKeepCachedEntries = side <= kLargestSmallPreview;
  PrepareForDisplay(host, negative, params, RenderKind::kCoarse);
  TakeUserOrientation(negative, params, orientation);

  const dng_point whole = negative.OriginalFinalSize();
  const double enlargement = double(std::max(whole.v, whole.h)) / negative.ComputeScaledSize(params.fCrop, 1).h;
  const uint32_t level = negative.LevelCountAtLeast(CeilTo<uint32_t>(side * enlargement));
  return Turned(RenderToImage(host, negative, params, {side, side}, level), orientation);
}
