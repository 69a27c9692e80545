/*
 * Per-pixel sums, products and polynomials on float planes. The kernels with a `clamp` argument
 * hand `Store` a formula for one pixel, and it runs the loop and writes the result, limited if
 * asked; `AddScaledPlane32` and `ScaleOffsetPlanes32` loop on their own and do not limit what they
 * write. `MapPolynomial32` passes its arguments unchanged to the reference kernels' table.
 */
#include "kernels/buffer/arithmetic.h"

#include "foundation/routines/reference_kernels.h"
#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

namespace KERNEL_NAMESPACE {
namespace {

// Evaluates `valueAt` for a pixel just before writing that same pixel, so a formula may read its
// own destination, as those of `AddConstant32` and `MultiplyPlane32` do. A formula that read a
// neighbour could meet a value already replaced.
template <typename ValueAt>
void Store(PlaneView<float> dst, AreaSize size, bool clamp, ValueAt valueAt) {
  WithConstant(clamp, [&](auto clamps) {
    ForEachPixel(size,
                 [=](Index y, Index x) { dst(y, x) = clamps ? ClampNanHigh(valueAt(y, x), -1, 1) : valueAt(y, x); });
  });
}

}  // namespace

void AddPlanes32(PlaneView<const float> a, PlaneView<const float> b, PlaneView<float> dst, AreaSize size, bool clamp) {
  Store(dst, size, clamp, [=](Index y, Index x) { return a(y, x) + b(y, x); });
}

void AddConstant32(float constant, PlaneView<float> plane, AreaSize size, bool clamp) {
  Store(plane, size, clamp, [=](Index y, Index x) { return constant + plane(y, x); });
}

void MultiplyPlane32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size, bool clamp) {
  Store(dst, size, clamp, [=](Index y, Index x) { return dst(y, x) * src(y, x); });
}

void ScalePlane32(float factor, PlaneView<const float> src, PlaneView<float> dst, AreaSize size, bool clamp) {
  Store(dst, size, clamp, [=](Index y, Index x) { return factor * src(y, x); });
}

void AddScaledPlane32(float weight, PlaneView<const float> src, PlaneView<float> dst, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) { dst(y, x) += weight * src(y, x); });
}

// The weights need not add up to 1: 0.75 of 0.8 plus 0.5 of 1 is 1.1, which is stored as 1 when
// `clamp` is set.
void WeightedSumPlanes32(float weightA, PlaneView<const float> a, float weightB, PlaneView<const float> b,
                         PlaneView<float> dst, AreaSize size, bool clamp) {
  Store(dst, size, clamp, [=](Index y, Index x) { return weightA * a(y, x) + weightB * b(y, x); });
}

void ScaleOffsetPlanes32(PlaneSet<float, 3> image, AreaSize size, float scale, float offset) {
  ForEachPixel(size, [=](Index y, Index x) {
    image.Store(y, x, EachChannel(image.Load(y, x), [=](float v) { return scale * v + offset; }));
  });
}

void MapPolynomial32(PlaneView<float> plane, AreaSize size, dng_point pitch, std::span<const float> coefficients,
                     uint16_t blackLevel) {
  gReferenceKernels.PolynomialArea32(plane, size, pitch, coefficients, blackLevel);
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(ArithmeticKernels) {
  KERNEL_FORM(AddPlanes32, kAVX, kAVX2);
  KERNEL_FORM(ScalePlane32, kAVX);
  KERNEL_FORM(AddScaledPlane32, kAVX, kAVX2);
  KERNEL_FORM(ScaleOffsetPlanes32, kAVX, kAVX2);
  KERNEL_FORM(WeightedSumPlanes32, kAVX, kAVX2);
  KERNEL_FORM(AddConstant32, kAVX, kAVX2);
  KERNEL_FORM(MultiplyPlane32, kAVX, kAVX2);
}
