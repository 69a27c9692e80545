/*
 * Copies, rescales and smooths float planes pixel by pixel. The masked kernels share StoreMasked,
 * which picks between a computed value and a plane's own sample. The relaxation steps read
 * neighbours from the source while writing the destination, so repeated steps need two planes that
 * change places between calls.
 */
#include "kernels/mask/heal.h"

#include "kernels/support/level.h"
#include "kernels/support/scalar.h"
#include "kernels/support/stencil.h"

namespace KERNEL_NAMESPACE {
namespace {

/// Stores `inside(y, x)` where the mask is set, and the sample of `outside` elsewhere.
template <typename Inside>
void StoreMasked(PlaneView<const float> outside, PlaneView<float> dst, PlaneView<const uint8_t> mask, AreaSize size,
                 Inside inside) {
  ForEachPixel(size, [=](Index y, Index x) {
    // Both values are worked out for every pixel, so `inside` must be able to read its neighbours
    // where the mask is clear too.
    const float set = inside(y, x);
    const float clear = outside(y, x);
    dst(y, x) = mask(y, x) != 0 ? set : clear;
  });
}

/// The sample less 1/32 of its 13-point biharmonic.
float Relaxed(PlaneView<const float> s) {
  // The weights add up to 12 + 32 - 8 - 4 = 32, so a flat area keeps its level.
  return (12 * s(0, 0) + 8 * SumOfCross(s) - 2 * SumOfDiagonals(s) - SumOfCross(s, 2)) * (1.0f / 32);
}

}  // namespace

void MaskedCopy32(PlaneView<const float> src, PlaneView<float> dst, PlaneView<const uint8_t> mask, AreaSize size) {
  // With `dst` as the outside plane, clear pixels are written back unchanged.
  StoreMasked(dst, dst, mask, size, src);
}

void RatioTransfer32(PlaneView<const float> target, PlaneView<const float> reference, PlaneView<float> plane,
                     AreaSize size) {
  constexpr float kDarkest = 0x1p-17f;
  constexpr float kMaxRatio = 8;
  ForEachPixel(size, [=](Index y, Index x) {
    // Below the cap this equals plane * target / reference: 0.5 with 0.3 over 0.25 gives 0.5 + 2 *
    // 0.05 = 0.6. A reference of 0.01 would give a ratio of 50; the cap of 8 turns a target of
    // 0.02 into 0.58 instead of 1.
    const float ratio = Min(plane(y, x) / Max(reference(y, x), kDarkest), kMaxRatio);
    plane(y, x) = Clamp01(plane(y, x) + ratio * (target(y, x) - reference(y, x)));
  });
}

void DiagonalMeanMasked32(PlaneView<const float> src, PlaneView<float> dst, PlaneView<const uint8_t> mask,
                          AreaSize size) {
  StoreMasked(src, dst, mask, size, [=](Index y, Index x) { return SumOfDiagonals(src.At(y, x)) * 0.25f; });
}

void BiharmonicStep32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) { dst(y, x) = Relaxed(src.At(y, x)); });
}

void BiharmonicStepMasked32(PlaneView<const float> src, PlaneView<float> dst, PlaneView<const uint8_t> mask,
                            AreaSize size) {
  StoreMasked(src, dst, mask, size, [=](Index y, Index x) { return Relaxed(src.At(y, x)); });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(HealKernels) {
  KERNEL_FORM(MaskedCopy32, kAVX2);
  KERNEL_FORM(RatioTransfer32, kAVX, kAVX2);
  KERNEL_FORM(BiharmonicStep32, kAVX, kAVX2);
  KERNEL_FORM(DiagonalMeanMasked32, kAVX2);
  KERNEL_FORM(BiharmonicStepMasked32, kAVX2);
}
