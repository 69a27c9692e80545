/*
 * Strengthens or softens local detail by comparing pixels with blurred copies. The luminance
 * kernels work out a change in perceptual values, turn it into one gain with `GainToward` and
 * apply that to all three channels with `Amplify`, which keeps their ratios, but for rounding,
 * until one clips. `LocalContrastPerChannel16` treats the channels apart. `FillLightGain32` and
 * `ApplyGainClamp32` are a float pair: one writes a gain plane, the other multiplies by such a
 * plane.
 */
#include "kernels/detail/local_contrast.h"

#include "kernels/exp2.h"
#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/perceptual.h"

namespace KERNEL_NAMESPACE {
namespace {

using Samples = std::array<int16_t, 3>;

int16_t Luma(const Samples& pixel) { return static_cast<int16_t>(RoundShift(pixel[0] + 2 * pixel[1] + pixel[2], 2)); }

/// 1 at mid-grey, 0 at black and white.
float MidtoneWeight(float perceptual) { return 1 - Power<4>(2 * perceptual - 1); }

/// The 2.14 gain that takes a luminance to a new perceptual value.
uint16_t GainToward(float perceptual, int16_t luma) {
  // A level of 0 divides as 1. The cap holds the gain at 32767, just under 2, so that in `Amplify`
  // even a level of 65535 times the gain fits in 32 signed bits.
  const float gain = FromPerceptual(perceptual) / Max<float>(ToLevel(luma), 1) * (kMaxLevel * kWeightOne);
  return static_cast<uint16_t>(Min(gain + 0.5f, 32767.5f));
}

Samples Amplify(const Samples& pixel, uint16_t gain) {
  return EachChannel(pixel, [=](int16_t sample) {
    return FromLevel(Min(RoundShift(ToLevel(sample) * gain, kWeightBits), kMaxLevel));
  });
}

/// How much detail a scale below 1 takes away, from -1 to 0.
float Softening(float scale) { return Square(0.5f * scale + 0.5f) * scale - 1; }

/// Multiplies small details by the gain without taking any beyond 1.
float BoostDetail(float detail, float gain) { return detail * gain / (std::abs(detail) * Max(gain - 1, 0.0f) + 1); }

// Both branches give 0 at a scale of 1, so they join there. A scale of 0 gives -`detail`, which
// lands on the blur; 1.5 with a detail of 0.2 gives 0.1.
float ClarityTerm(float detail, float scale) {
  return scale < 1 ? Softening(scale) * detail : 0.5f * BoostDetail(detail, 2 * (scale - 1));
}

/// Lifts fine texture, but not the finest, which is noise.
float TextureTerm(float detail, float gain) {
  const float boosted = BoostDetail(detail, gain);
  const float size = 1 - Power<8>(1 - std::abs(boosted));
  // The factor on `size` rises from 1/16 near 0 to 1 at full size, which holds back the faintest
  // detail.
  const float shaped = ((size * 1.9375f + 0.0625f) * (1 - size) + Square(size)) * size;
  return std::copysign(EaseOut(shaped), boosted) * 0.25f;
}

}  // namespace

void LumaFromRGB16(PlaneSet<const int16_t, 3> rgb, PlaneView<int16_t> luma, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) { luma(y, x) = Luma(rgb.Load(y, x)); });
}

void LocalContrastRGB16(PlaneView<const int16_t> blurredLuma, PlaneSet<int16_t, 3> image, AreaSize size, float amount) {
  // An amount of -1 gives -1, which at mid-grey replaces the value by the blurred one; -0.5 gives
  // about -0.72.
  const float strength = amount < 0 ? Softening(amount + 1) : amount;
  ForEachPixel(size, [=](Index y, Index x) {
    const Samples pixel = image.Load(y, x);
    const float value = ToPerceptual(Luma(pixel));
    const float change = (value - ToPerceptual(blurredLuma(y, x))) * Power<4>(MidtoneWeight(value)) * strength;
    image.Store(y, x, Amplify(pixel, GainToward(value + change, Luma(pixel))));
  });
}

void LocalContrastPerChannel16(PlaneSet<const int16_t, 3> blurred, PlaneSet<int16_t, 3> image, AreaSize size,
                               float amount) {
  for (size_t k = 0; k < 3; ++k) {
    ForEachPixel(size, [amount, blur = blurred[k], plane = image[k]](Index y, Index x) {
      const float value = ToUnit(plane(y, x));
      plane(y, x) = FromUnit((value - ToUnit(blur(y, x))) * amount + value);
    });
  }
}

void LocalizedDetail16(PlaneSet<int16_t, 3> image, const LocalizedDetailPlanes& planes, AreaSize size,
                       const LocalizedDetailParams& params) {
  const auto mix = RoundTo<int32_t>(params.fTextureMix * 256);
  // Without the boost, clarity can soften but not sharpen.
  const float maxClarityScale = params.fBoost ? INFINITY : 1;
  ForEachPixel(size, [=](Index y, Index x) {
    const int16_t luma = planes.fLuminance(y, x);
    const int16_t wideBlur = planes.fTextureBlur2(y, x);
    const float clarity = planes.fClarityMask(y, x);
    const float sharpness = planes.fSharpnessMask(y, x);
    const float value = ToPerceptual(luma);
    const float midtones = Square(MidtoneWeight(value));

    const float clarityScale = Min(FastExp2(0.5859375f * clarity) * (1 + params.fClarity), maxClarityScale);
    const float clarityTerm = ClarityTerm(value - ToPerceptual(planes.fClarityBlur(y, x)), clarityScale);

    const float textureScale = FastExp2(0.875f * sharpness);
    // `mix` counts in 256ths: a luminance of 1000, a blur of 600 and a mix of 64 give 700.
    const auto reference = static_cast<int16_t>(wideBlur + RoundShift(mix * (luma - wideBlur), 8));
    const float texture = ToPerceptual(planes.fTextureBlur1(y, x)) - ToPerceptual(reference);
    const float sharper = TextureTerm(texture, (textureScale - 1) * params.fTextureGain * 4) * midtones;
    const float softer = Softening(textureScale) * (value - ToPerceptual(wideBlur));

    // `midtones` is already a square, so the change fades with the fourth power of
    // `MidtoneWeight`, and the sharpening with the sixth.
    const float change = (clarityTerm + (textureScale < 1 ? softer : sharper)) * Square(midtones);
    const uint16_t gain = GainToward(value + change, luma);
    // With nothing set the gain is exactly 1, as the trip through perceptual values could round to
    // a neighbouring one.
    const bool untouched = std::abs(params.fClarity) + std::abs(clarity) + std::abs(sharpness) == 0;
    image.Store(y, x, Amplify(image.Load(y, x), untouched ? kWeightOne : gain));
  });
}

void FillLightGain32(PlaneView<const uint16_t> index, PlaneView<const float> logGain, PlaneView<float> gain,
                     AreaSize size, const float* table) {
  // Either plane may be absent; without `index` the gain starts at 1. The table needs an entry for
  // each value that `index` holds.
  ForEachPixel(size, [=](Index y, Index x) { gain(y, x) = index ? table[index(y, x)] : 1; });
  // Multiplies into the pass above, so it must come second. A log gain of 0.25 is a factor of 2.
  if (logGain) ForEachPixel(size, [=](Index y, Index x) { gain(y, x) *= FastExp2(4 * logGain(y, x)); });
}

void ApplyGainClamp32(PlaneSet<float, 3> image, PlaneView<const float> gain, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) {
    // Only the upper end is limited; negative values stay negative under a positive gain.
    image.Store(y, x, EachChannel(image.Load(y, x), [g = gain(y, x)](float v) { return Min(v * g, 1.0f); }));
  });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(LocalContrastKernels) {
  KERNEL_FORM(ApplyGainClamp32, kAVX, kAVX2);
  KERNEL_FORM(LumaFromRGB16, kAVX, kAVX2);
  KERNEL_FORM(LocalContrastRGB16, kAVX, kAVX2);
  KERNEL_FORM(LocalContrastPerChannel16, kAVX, kAVX2);
  KERNEL_FORM(FillLightGain32, kAVX, kAVX2);
  KERNEL_FORM(LocalizedDetail16, kAVX, kAVX2);
}
