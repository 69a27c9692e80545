/*
 * Supplies the shape defaults: outward-rounded integer bounds, and an 8-bit mask that ignores the
 * feather.
 */
#include "foundation/geometry/shape.h"

#include "foundation/core/scalar.h"

dng_rect zv_shape::IntegerBounds() const {
  // With both sides held within 2^29 of zero, a width is at most 2^30, which fits in int32_t.
  constexpr int32_t kLimit = 1 << 29;
  const auto down = [](double x) { return Clamp(FloorTo<int32_t>(x), -kLimit, kLimit); };
  const auto up = [](double x) { return Clamp(CeilTo<int32_t>(x), -kLimit, kLimit); };
  const dng_rect_real64 bounds = Bounds();
  return {down(bounds.t), down(bounds.l), up(bounds.b), up(bounds.r)};
}

void zv_shape::RenderMask8(PlaneView<uint8_t> mask, const dng_rect& area, float) const {
  RenderMaskBinary8(mask, area);
}
