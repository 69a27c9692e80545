/*
 * Mixes a processed plane, in place, with its base; the share kept comes from one fraction, a
 * control plane or a small code for each pixel. The 16-bit kernels turn that share into a 2.14
 * weight and meet in `Blend`, while the float kernels apply it as a plain factor.
 * `EncodeRolloffMask16` prepares the control plane that `BlendByControl16` reads.
 */
#include "kernels/detail/blend.h"

#include "kernels/exp2.h"
#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

namespace KERNEL_NAMESPACE {
namespace {

int16_t ToWeight(float fraction) { return RoundTo<int16_t>(Clamp01(fraction) * kWeightOne); }

// The two weights add up to `kWeightOne`. For shares in 0..1 an int16_t holds both;
// `BlendByControl16` needs int32_t, since a control of -2 at a full amount gives the weight -16384
// and leaves 32768 for the base.
template <typename Weight>
int16_t Blend(int16_t base, int16_t sample, Weight weight) {
  return FromWeightedSum(weight * sample + static_cast<Weight>(kWeightOne - weight) * base);
}

// Compares with each code instead of indexing by it, so that a code outside 0 to 4 reads nothing
// out of range and leaves 8 eighths.
int16_t EighthsKept(int16_t code) {
  constexpr int16_t kEighths[] = {0, 1, 2, 4, 7};
  int16_t eighths = 8;
  Unrolled<std::size(kEighths)>([&](int16_t k) { eighths = code == k ? kEighths[k] : eighths; });
  return eighths;
}

}  // namespace

void BlendFraction16(PlaneView<const int16_t> base, PlaneView<int16_t> plane, AreaSize size, float fraction) {
  const int16_t weight = ToWeight(fraction);
  ForEachPixel(size, [=](Index y, Index x) { plane(y, x) = Blend(base(y, x), plane(y, x), weight); });
}

void BlendFraction32(PlaneView<const float> base, PlaneView<float> plane, AreaSize size, float fraction) {
  ForEachPixel(size, [=](Index y, Index x) { plane(y, x) = Lerp(base(y, x), plane(y, x), fraction); });
}

void BlendByControl16(PlaneView<const int16_t> base, PlaneView<const int16_t> control, PlaneView<int16_t> plane,
                      AreaSize size, float amount) {
  constexpr int32_t kNegativeRounding = 8194;
  const int32_t neutral = ToWeight(amount);
  ForEachPixel(size, [=](Index y, Index x) {
    const int32_t setting = control(y, x);
    // With an amount of 0.5, `neutral` is 8192: a setting of -8192 then gives 4096, a quarter, and
    // one of 8192 gives 12288, three quarters.
    const int32_t weight = setting < 0 ? ((setting + kWeightOne) * neutral + kNegativeRounding) >> kWeightBits
                                       : RoundShift((kWeightOne - neutral) * setting, kWeightBits) + neutral;
    plane(y, x) = Blend(base(y, x), plane(y, x), weight);
  });
}

void BlendByControl32(PlaneView<const float> base, PlaneView<const float> control, PlaneView<float> plane,
                      AreaSize size, float amount) {
  ForEachPixel(size, [=](Index y, Index x) {
    const float setting = Clamp(2 * Exp2Rolloff(control(y, x)), -1, 1);
    plane(y, x) = Lerp(base(y, x), plane(y, x), setting < 0 ? (setting + 1) * amount : Lerp(amount, 1, setting));
  });
}

void EncodeRolloffMask16(PlaneView<const float> amounts, PlaneView<int16_t> control, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) {
    const float amount = amounts(y, x);
    // Read as 2.14, the full 16-bit range spans about -2 to 2, which is the doubling that
    // `BlendByControl32` does itself.
    control(y, x) = FromUnit(0.5f * Exp2Rolloff(std::isnan(amount) ? 0 : amount) + 0.5f);
  });
}

void BlendByCode16(PlaneView<const int16_t> base, PlaneView<const int16_t> codes, PlaneView<int16_t> plane,
                   AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) {
    plane(y, x) = Blend<int16_t>(base(y, x), plane(y, x), EighthsKept(codes(y, x)) * (kWeightOne / 8));
  });
}

void BlendByCode32(PlaneView<const float> base, PlaneView<const int16_t> codes, PlaneView<float> plane, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) {
    const int16_t code = codes(y, x);
    const float from = base(y, x), kept = plane(y, x);
    const float fraction = EighthsKept(code) * 0.125f;
    const float blended = code == 3 ? (kept + from) * 0.5f : (kept - from) * fraction + from;
    // The ends are picked outright to keep them exact: a NaN or infinity in the plane would
    // survive a product with 0.
    plane(y, x) = code == 0 ? from : fraction < 1 ? blended : kept;
  });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(BlendKernels) {
  KERNEL_FORM(BlendFraction16, kAVX, kAVX2);
  KERNEL_FORM(BlendFraction32, kAVX, kAVX2);
  KERNEL_FORM(BlendByControl16, kAVX, kAVX2);
  KERNEL_FORM(BlendByControl32, kAVX, kAVX2);
  KERNEL_FORM(EncodeRolloffMask16, kAVX, kAVX2);
  KERNEL_FORM(BlendByCode16, kAVX, kAVX2);
  KERNEL_FORM(BlendByCode32, kAVX, kAVX2);
}
