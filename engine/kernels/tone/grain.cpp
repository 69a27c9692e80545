/*
 * Makes signed grain from three noise planes and adds it to an image, pixel by pixel. The grain
 * either passes through a 16-bit plane, which holds it raised by 0.5, or goes straight into the
 * image in one pass.
 */
#include "kernels/tone/grain.h"

#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

namespace KERNEL_NAMESPACE {
namespace {

using Samples = std::array<int16_t, 3>;

/// Centred on 0.
float Synthesize(const Samples& noise, GrainRecipe recipe) {
  const auto [first, second, plain] = EachChannel(noise, ToUnit);
  // Equal first and second samples cancel out: 0.75 and 0.5 at a band scale of 0.4 and a mix of 0
  // give 0.1.
  return Lerp((first - second) * recipe.fBandScale, (plain - 0.5f) * recipe.fPlainScale, recipe.fMix);
}

Samples Overlay(const Samples& pixel, float grain, LevelRamps ramps) {
  return EachChannel(pixel, [=](int16_t sample) { return FromUnit(ramps(ToUnit(sample)) * grain + ToUnit(sample)); });
}

}  // namespace

void SynthesizeGrain16(PlaneSet<const int16_t, 3> noise, PlaneView<int16_t> grain, AreaSize size, GrainRecipe recipe) {
  // Raised by 0.5, so that 0.1 is stored as 0.6.
  ForEachPixel(size, [=](Index y, Index x) { grain(y, x) = FromUnit(Synthesize(noise.Load(y, x), recipe) + 0.5f); });
}

void OverlayGrain16(PlaneSet<int16_t, 3> image, PlaneView<const int16_t> grain, AreaSize size, float amount,
                    LevelRamps ramps) {
  ForEachPixel(size, [=](Index y, Index x) {
    // The 0.5 comes off before the scaling, or `amount` would shift mid-grey too: 0.6 at an amount
    // of 2 gives 0.2.
    image.Store(y, x, Overlay(image.Load(y, x), (ToUnit(grain(y, x)) - 0.5f) * amount, ramps));
  });
}

void SynthesizeOverlayGrain16(PlaneSet<const int16_t, 3> src, PlaneSet<const int16_t, 3> noise,
                              PlaneSet<int16_t, 3> dst, AreaSize size, float amount, LevelRamps ramps,
                              GrainRecipe recipe) {
  ForEachPixel(size, [=](Index y, Index x) {
    // The grain stays a float, without the 16-bit plane's rounding, and so needs no 0.5.
    dst.Store(y, x, Overlay(src.Load(y, x), Synthesize(noise.Load(y, x), recipe) * amount, ramps));
  });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(GrainKernels) {
  KERNEL_FORM(OverlayGrain16, kAVX, kAVX2);
  KERNEL_FORM(SynthesizeOverlayGrain16, kAVX, kAVX2);
  KERNEL_FORM(SynthesizeGrain16, kAVX, kAVX2);
}
