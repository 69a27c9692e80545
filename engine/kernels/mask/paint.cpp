/*
 * Paints into float masks, either as elliptical dabs or through a plane of coverage, and fills a
 * mask with a smooth ramp. The dab kernels hand a strength function to PaintDab, which finds the
 * pixels inside the ellipse and moves each toward the paint's target. The coverage kernels that
 * take a paint go through PaintThrough and differ only in which of the old and the painted value
 * they keep. All but the ramp update the mask in place, so repeated calls build up.
 */
#include "kernels/mask/paint.h"

#include "kernels/support/level.h"
#include "kernels/support/logarithm.h"
#include "kernels/support/loops.h"

namespace KERNEL_NAMESPACE {
namespace {

float Paint(float mask, float strength, MaskPaint paint) { return Lerp(mask, paint.fTarget, strength * paint.fAmount); }

/// Paints with `strengthAt(squared radius, y, x)` inside the ellipse, visiting only the columns that it can reach.
template <typename StrengthAt>
void PaintDab(PlaneView<float> mask, AreaSize size, MaskPaint paint, EllipseFrame frame, StrengthAt strengthAt) {
  const auto cols = static_cast<float>(size.fCols);
  for (Index y = 0; y < size.fRows; ++y) {
    const float vertical = Square((frame.fStartY + Coordinate(0, y)) / frame.fRadiusY);
    // Written as a negation so that a vertical term that is not a number skips the row as well. It
    // also keeps the root below from a negative argument.
    if (!(vertical < 1)) continue;
    // The extra pixel allows for rounding; the test on the squared radius below decides what is
    // really inside.
    const float reach = std::abs(frame.fRadiusX) * std::sqrt(1 - vertical) + 1;
    // The centre lies at column -fStartX. With fStartX = -10, a horizontal radius of 4 and a
    // vertical term of 0.75, the reach is 3 and columns 7 to 13 are visited. Clamping before the
    // conversion keeps the integers in range, and an ellipse beside the area gives an empty span.
    const auto left = static_cast<int32_t>(Clamp(-frame.fStartX - reach, 0, cols));
    const auto right = static_cast<int32_t>(Clamp(-frame.fStartX + reach + 1, 0, cols));
    ForEachColumn(right - left, [=, row = &mask(y, left)](Index x) {
      const float squaredRadius = Square((frame.fStartX + Coordinate(left, x)) / frame.fRadiusX) + vertical;
      // The slack columns are evaluated too, so the radius is capped at 1 to keep the profiles
      // within their domain.
      const float strength = strengthAt(Min(squaredRadius, 1.0f), y, left + x);
      row[x] = Paint(row[x], squaredRadius < 1 ? strength : 0, paint);
    });
  }
}

float FeatherProfile(float squaredRadius, float hardness) {
  const float outward = Power<4>(hardness * Square(squaredRadius) + (1 - hardness)) * squaredRadius;
  const float inward = 1 - outward;
  return ((Power<6>(inward) + 0.5f * outward) * inward * (1 - hardness) + hardness) * Square(inward);
}

/// Of the old and the painted value, keeps `choose(old, painted)`.
template <typename Choice>
void PaintThrough(PlaneView<const float> coverage, PlaneView<float> dst, AreaSize size, MaskPaint paint,
                  Choice choose) {
  ForEachPixel(size, [=](Index y, Index x) { dst(y, x) = choose(dst(y, x), Paint(dst(y, x), coverage(y, x), paint)); });
}

}  // namespace

void RadialFeatherMask32(PlaneView<float> mask, AreaSize size, MaskPaint paint, EllipseFrame frame, float hardness) {
  PaintDab(mask, size, paint, frame,
           [=](float squaredRadius, Index, Index) { return FeatherProfile(squaredRadius, hardness); });
}

void RadialPowerMask32(PlaneView<float> mask, AreaSize size, MaskPaint paint, EllipseFrame frame, float innerExponent,
                       float outerExponent) {
  PaintDab(mask, size, paint, frame, [=](float squaredRadius, Index, Index) {
    return Pow(1 - Pow(squaredRadius, innerExponent), outerExponent);
  });
}

void RangeBrushMask32(PlaneView<float> mask, AreaSize size, MaskPaint paint, EllipseFrame frame, float hardness,
                      const ColorLimit& limit) {
  // A missing plane is the first one again, at a scale of 0.
  ColorLimit full = limit;
  // The pixel loop can then read three planes without a test, but the first plane must be present.
  for (size_t k = 1; k < 3; ++k) {
    if (full.fColors[k]) continue;
    full.fColors.fData[k] = full.fColors.fData[0];
    full.fScale[k] = 0;
  }
  PaintDab(mask, size, paint, frame, [=](float squaredRadius, Index y, Index x) {
    float distance = 0;
    Unrolled<3>([&](Index k) { distance += Square((full.fColors[k](y, x) - full.fCentre[k]) * full.fScale[k]); });
    // `distance` is already a sum of squares. At 0.5 the colour factor is 0.75^6, about 0.18, and
    // from 1 on it is 0.
    return FeatherProfile(squaredRadius, hardness) * Power<6>(1 - Square(Min(distance, 1.0f)));
  });
}

void MaskAddBlend32(PlaneView<const float> coverage, PlaneView<float> dst, AreaSize size, float amount) {
  // An amount that is not a number also leaves the mask alone.
  if (!(std::abs(amount) > 0)) return;
  ForEachPixel(size, [=](Index y, Index x) {
    // With full coverage and an amount of -0.5, a value of 0.5 becomes 0.5 * 0.5 - 0.5 = -0.25,
    // halfway to -1.
    dst(y, x) = (1 - coverage(y, x) * std::abs(amount)) * dst(y, x) + coverage(y, x) * amount;
  });
}

void MaskBlendToward32(PlaneView<const float> coverage, PlaneView<float> dst, AreaSize size, MaskPaint paint) {
  PaintThrough(coverage, dst, size, paint, [](float, float painted) { return painted; });
}

void MaskRaiseToward32(PlaneView<const float> coverage, PlaneView<float> dst, AreaSize size, MaskPaint paint) {
  PaintThrough(coverage, dst, size, paint,
               [=](float old, float painted) { return old < paint.fTarget ? painted : old; });
}

void MaskLowerToward32(PlaneView<const float> coverage, PlaneView<float> dst, AreaSize size, MaskPaint paint) {
  PaintThrough(coverage, dst, size, paint,
               [=](float old, float painted) { return old > paint.fTarget ? painted : old; });
}

void SmoothRampFill32(PlaneView<float> mask, AreaSize size, const LinearRamp& ramp) {
  ForEachPixel(size, [=](Index y, Index x) {
    // Each value is computed from the start in double precision rather than by adding steps, so
    // rounding does not build up across the area.
    const double value = ramp.fStart + static_cast<double>(y) * ramp.fPerRow + static_cast<int32_t>(x) * ramp.fPerCol;
    mask(y, x) = static_cast<float>(1 - Square(1 - Square(ClampNanHigh(value, ramp.fMin, ramp.fMax))));
  });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(PaintKernels) {
  KERNEL_FORM(RadialFeatherMask32, kAVX2);
  KERNEL_FORM(RadialPowerMask32, kAVX2);
  KERNEL_FORM(RangeBrushMask32, kAVX2);
  KERNEL_FORM(MaskAddBlend32, kAVX, kAVX2);
  KERNEL_FORM(MaskBlendToward32, kAVX, kAVX2);
  KERNEL_FORM(MaskRaiseToward32, kAVX, kAVX2);
  KERNEL_FORM(MaskLowerToward32, kAVX, kAVX2);
  KERNEL_FORM(SmoothRampFill32, kAVX2);
}
