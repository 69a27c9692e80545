// The sizes at which a negative is rendered.

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"
#include "negative/engine_negative.h"
#include "settings/params.h"

namespace {

constexpr double kCentimetersPerInch = 2.54;

/// In square pixels, not rounded.
dng_point_real64 CroppedSize(const zv_negative& negative, const zv_crop_params& crop) {
  // Points take the vertical value first, so v is the height and h the width.
  const dng_point_real64 whole(negative.DefaultFinalHeight(), negative.DefaultFinalWidth());
  if (!crop.IsValid()) return whole;

  zv_crop_corners corners = crop.Corners(negative.DefaultCropAspectRatio());
  // Only an upright crop has edges that run along pixel rows and columns.
  if (crop.fAngle == 0) crop.SnapToPixels(corners, negative.DefaultCropArea().Size());
  const auto distance = [&](dng_point_real64 a, dng_point_real64 b) {
    // Corners are fractions of the picture, so each axis is scaled by its own length before
    // measuring. In a picture 3000 high and 4000 wide, a step of 0.3 on both axes is 900 by 1200,
    // or 1500 pixels.
    return std::hypot((a.v - b.v) * whole.v, (a.h - b.h) * whole.h);
  };
  return {distance(corners[0], corners[3]), distance(corners[0], corners[1])};
}

dng_point Scaled(dng_point_real64 size, double scale) {
  // Each side is rounded separately and is at least 1, so a tiny scale never gives an empty
  // picture.
  const auto side = [scale](double length) { return std::max(RoundTo<int32_t>(length * scale), 1); };
  return {side(size.v), side(size.h)};
}

// At 300 per inch, a centimetre is 300 / 2.54, about 118.1 pixels, so a length of 10 cm asks for
// about 1181. Lengths in pixels ignore the resolution.
double PixelsPerLengthUnit(const zv_output_size_params& request) {
  using enum OutputResolutionUnit;
  const double perInch = request.fResolution * (request.fResolutionUnit == kPerCentimeter ? kCentimetersPerInch : 1);
  // Lengths have the codes of resolutions; any other means pixels.
  if (request.fLengthUnit == static_cast<int32_t>(kPerInch)) return perInch;
  return request.fLengthUnit == static_cast<int32_t>(kPerCentimeter) ? perInch / kCentimetersPerInch : 1;
}

/// `size` is that of the upright picture.
double RequestedScale(dng_point_real64 size, const zv_output_size_params& request) {
  const double first = request.fLength1 * PixelsPerLengthUnit(request);
  const double second = request.fLength2 * PixelsPerLengthUnit(request);
  const double longSide = std::max(size.v, size.h);
  const double shortSide = std::min(size.v, size.h);
  switch (request.fKind) {
    using enum OutputSizeKind;
    case kWidthAndHeight: return std::min(first / size.h, second / size.v);
    // Pairs the longer length with the longer side. For a picture 4000 wide and 3000 high and
    // lengths 600 and 1200, this gives min(0.3, 0.2) = 0.2; kWidthAndHeight would give min(0.15,
    // 0.4) = 0.15.
    case kDimensions: return std::min(std::max(first, second) / longSide, std::min(first, second) / shortSide);
    case kLongEdge: return first / longSide;
    case kShortEdge: return first / shortSide;
    // The scale applies to both sides, hence the root: 5 million pixels out of 20 million is a
    // scale of 0.5.
    case kPixelCount: return std::sqrt(static_cast<double>(request.fPixelCount) / (size.v * size.h));
    case kPercentage: return request.fPercentage / 100;
  }
  return 1;
}

}  // namespace

dng_point zv_negative::ComputeScaledSize(const zv_crop_params& crop, double scale) const {
  return Scaled(CroppedSize(*this, crop), scale);
}

dng_point zv_negative::ComputeScaledSize(const zv_crop_params& crop, const zv_output_size_params& request) const {
  const dng_point_real64 size = CroppedSize(*this, crop);
  if (!request.fEnabled) return Scaled(size, 1);
  // The sides are swapped only to find the scale. The result keeps the picture's unrotated
  // orientation.
  const double scale = RequestedScale(Orientation().FlipD() ? dng_point_real64(size.h, size.v) : size, request);
  return Scaled(size, request.fDoNotEnlarge ? std::min(scale, 1.0) : scale);
}

dng_point zv_negative::ComputeScaledSize(const zv_params& params) const {
  return ComputeScaledSize(params.fCrop, params.fOutputSize);
}

dng_point zv_negative::ScaledSizeForParams(const zv_params& params, uint32_t longSide) const {
  const dng_point_real64 size = CroppedSize(*this, params.fCrop);
  // Looks only at the crop: the output size request is ignored, and a small picture is enlarged to
  // reach longSide.
  return Scaled(size, longSide / std::max(size.v, size.h));
}
