/*
 * Fits an ellipse to a region's moments and finds whole-pixel windows around ellipses and discs.
 */
#include "foundation/geometry/ellipse_geometry.h"

#include <cmath>

#include "foundation/core/scalar.h"

zv_ellipse_geometry zv_ellipse_geometry::FromMoments(double x, double y, double sxx, double sxy, double syy) {
  const double spread = std::sqrt(sxx * syy);
  // Moments sxx = 4, sxy = 2 and syy = 4 give 2 / 4 = 0.5; without spread in both directions alpha
  // stays 0.
  const double alpha = spread > 0 ? sxy / spread : 0;
  const auto radius = [&](double moment) { return 2 * std::sqrt(std::max(0.0, (1 - alpha * alpha) * moment)); };
  return {x, y, radius(sxx), radius(syy), alpha};
}

dng_rect zv_ellipse_geometry::RoundedBounds() const {
  return {RoundTo<int32_t>(y - height), RoundTo<int32_t>(x - width), RoundTo<int32_t>(y + height),
          RoundTo<int32_t>(x + width)};
}

dng_rect DiscWindow(dng_point center, double radius, double factor) {
  const double reach = radius * factor;
  // Centre 10 and reach 3 give 6 to 15.
  return {TruncateTo<int32_t>(center.v - reach - 1), TruncateTo<int32_t>(center.h - reach - 1),
          TruncateTo<int32_t>(center.v + reach + 2), TruncateTo<int32_t>(center.h + reach + 2)};
}
