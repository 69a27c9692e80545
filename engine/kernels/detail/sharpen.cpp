/*
 * Sharpens 16-bit planes by turning the difference between a picture and its blurred or
 * ready-sharpened forms into a bounded change, which is added or applied as a gain. The older
 * capture sharpening works in the square-root encoding: StoreSharpened supplies the mask and the
 * conversion back, around a function that computes one pixel. The newer one limits a luminance by
 * its local envelope and scales the colours to match. The other kernels build edge masks, derive a
 * luminance, or combine planes in float or fixed point. Blurs, envelopes and masks must be ready
 * beforehand, and no state is kept between calls.
 */
#include "kernels/detail/sharpen.h"

#include "kernels/support/fetch.h"
#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/perceptual.h"

namespace KERNEL_NAMESPACE {
namespace {

/// Has the slope `gain` at 0 and keeps 1 in place.
float Respond(float difference, float gain) { return gain * difference / (1 + (gain - 1) * difference); }

/// Shrinks toward 0 by the threshold.
template <typename T>
T Core(T value, T threshold) {
  // A value within the threshold ends at 0 and a larger one continues from there without a jump:
  // with a threshold of 3, 2 gives 0, 5 gives 2 and -5 gives -2. A negative threshold would
  // enlarge values instead.
  return value > 0 ? Max<T>(value - threshold, 0) : Min<T>(value + threshold, 0);
}

// Gives 1 for 0 as well, so callers multiply it by a magnitude that vanishes there.
float Sign(float value) { return value >= 0 ? 1.0f : -1.0f; }

float RadiusPreview(float source, float blurA, float blurB, const SharpenKernelParams& params) {
  // A mix of 0 shows the difference from the second blur, a mix of 1 that from the first. The
  // response is computed on the size alone, then gets its sign back and is halved around 0.5 to
  // fit a grey picture.
  const float detail = Lerp(source - blurB, source - blurA, params.fDetailMix);
  return EaseOut(Respond(std::abs(detail), params.fPreviewGain)) * Sign(detail) * 0.5f + 0.5f;
}

/// The first blur without the part of its edge that the clip fraction allows.
int16_t WithoutEdge(int16_t source, int16_t blurA, int16_t blurB, int32_t clipFraction) {
  // The result equals blurB plus the fraction of (source - blurB), held between the two blurs, so
  // the cast loses nothing. With blurA 100, blurB 60, source 80 and a fraction of 128, the removed
  // part is -10 + 40 = 30, which leaves 70. A fraction of 0 gives blurB.
  const int32_t edge = blurA - blurB;
  return static_cast<int16_t>(blurA -
                              Clamp(RoundShift((blurB - source) * clipFraction, 8) + edge, Min(edge, 0), Max(edge, 0)));
}

/// The planes of the older sharpening at one pixel, in the square-root encoding.
struct SharpenSample {
  // fWithoutEdge lies between the two blurs. fMask is a plain share from the mask plane, already
  // raised by the floor and not passed through ToPerceptual.
  float fSource, fBlurA, fBlurB, fWithoutEdge, fMinimum, fMaximum, fMask;
};

/// How much of the sharpening, and of its contrast and halos, a tone receives.
struct ToneWeights {
  // The defaults leave the result unweighted, which the grey preview relies on.
  float fSharpening = 1;
  float fContrast = 1;
};

// `midtones` is 1 at the centre and 0 at both ends, while `belowWhite` falls off toward white
// only; halfway out on the bright side they are 0.77 and 0.88. A brightening residual takes its
// contrast weight mostly from the first, a darkening one from the second: 0.1 gives a blend of
// 0.91, -0.1 one of 0.09. A floor of 1 switches the weighting off.
ToneWeights WeighTone(float tone, float residual, float floor) {
  const float offCentre = 2 * EaseOut(tone) - 1;
  const float midtones = Power<4>(1 - Power<4>(offCentre));
  const float belowWhite = Square(1 - Power<4>(Max(offCentre, 0.0f)));
  const float brightening = (1 - Power<16>(1 - std::abs(residual))) * Sign(residual) * 0.5f + 0.5f;
  return {Lerp(midtones, 1, floor), Lerp(Lerp(belowWhite, midtones, brightening), 1, floor)};
}

float Sharpen(const SharpenSample& s, const SharpenKernelParams& params, bool onGray) {
  // Where the mask takes full effect, `kept` is 0: the residual is then measured from the plain
  // second blur, and the fine detail counts in full. Where `kept` is 1, the clipped blur is used
  // and a sixteenth of the fine detail remains.
  const float kept = 1 - s.fMask * params.fMaskBlend;
  const float residual = Lerp(s.fBlurA - Lerp(s.fBlurB, s.fWithoutEdge, kept),
                              (1 - kept * 0.9375f) * (s.fSource - s.fBlurA), params.fDetailMix);
  const ToneWeights tone = onGray ? ToneWeights() : WeighTone(s.fBlurB, residual, params.fToneFloor);

  // 1 where the envelope has no width, falling fast as it widens: a range of 0.5 gives 0.06.
  const float flatness = Power<4>(1 - (s.fMaximum - s.fMinimum));
  // At a reach of 1 the edge may go as far as the local minimum and maximum. The gain lets it go
  // beyond them, mostly in flat places unless the envelope floor evens that out.
  const float reach = (Lerp(flatness, 1, params.fEnvelopeFloor) * params.fEnvelopeGain + 1) * tone.fContrast;
  // The factor with the flatness halves the edge in flat places and approaches 1 at strong edges.
  const float edge = tone.fSharpening * s.fMask * params.fAmount * (2 - flatness) * 0.5f * (s.fBlurA - s.fWithoutEdge);
  // The limits are measured from the first blur. With a minimum of 0.4, a blur of 0.5, a maximum
  // of 0.7 and a reach of 1.5, the edge is held to -0.15 to 0.3.
  const float limited = ClampNanHigh(edge, (s.fMinimum - s.fBlurA) * reach, (s.fMaximum - s.fBlurA) * reach);
  const float value = Clamp01((onGray ? 0.5f : s.fSource) + limited);

  const float response = 1 - Power<16>(1 - Respond(std::abs(residual), params.fResponseGain));
  // Runs from 0 to 1 with the response, its slope at 0 set by the contrast shape. At a response of
  // 0.5, a shape of 0 gives 0.375 and a shape of 2 gives 0.625.
  const float shaped = response * (Lerp(params.fContrastShape, 2, response) * (1 - response) + Square(response));
  // Scaling by the distance to the nearer end makes the added contrast fade out at black and
  // white, whatever its sign.
  return Min(value, 1 - value) * shaped * Sign(residual) * tone.fContrast * params.fContrastAmount + value;
}

/// Stores `function(y, x, mask)`, which is in the square-root encoding.
template <typename Function>
void StoreSharpened(const SharpenDetailPlanes& planes, PlaneView<int16_t> dst, AreaSize size,
                    const SharpenKernelParams& params, Function function) {
  // Without a mask, any plane will do under a floor of 1.
  const PlaneView<const int16_t> mask = params.fUseMask ? planes.fMask : planes.fSource;
  const float floor = params.fUseMask ? params.fMaskFloor : 1;
  ForEachPixel(size, [=](Index y, Index x) {
    // A pixel reads its own place in the planes before it is written, which is what lets `dst` be
    // the source plane. A mask of 0.2 under a floor of 0.5 arrives as 0.6.
    dst(y, x) = FromUnit(FromPerceptual(function(y, x, Lerp(ToUnit(mask(y, x)), 1, floor))));
  });
}

// The fifth power holds weak responses back: an eased 0.5 becomes 0.03, while 0.9 still gives
// 0.59.
float EdgeMask(float difference, float gain) { return Power<5>(EaseOut(EaseOut(Respond(difference, gain)))); }

float SharpenedLuminance(const DetailSharpenPlanes& planes, Index y, Index x, const DetailSharpenParams& params) {
  const float luminance = ToUnit(planes.fLuminance(y, x));
  const float lower = ToUnit(planes.fLower(y, x));
  const float upper = ToUnit(planes.fUpper(y, x));
  const float target = Lerp(ToUnit(planes.fBase(y, x)), ToUnit(planes.fAlternative(y, x)), params.fMix);
  const float middle = (upper + lower) * 0.5f;
  const float reach = (upper - lower) * 0.5f * params.fSpread;
  // With an envelope from 0.2 to 0.4, a target of 0.5 and an overshoot of 0.25, the new luminance
  // is 0.425 before softening.
  const float change =
      Lerp(ClampNanHigh(target, middle - reach, middle + reach), target, params.fOvershoot) - luminance;
  // Small changes pass almost whole and large ones are compressed: at a saturation of 0.25, 0.1
  // becomes 0.077 and 1 becomes 0.25. The saturation must be above 0, and 1 turns the softening
  // off.
  return luminance + change / (std::abs(change) * (1 / params.fSaturation - 1) + 1);
}

int32_t SharpenCored(int32_t base, int32_t blurred, int32_t detailed, const CoredSharpenParams& params) {
  constexpr int32_t kHighlights = 0x6000;
  constexpr int32_t kShadows = -0x7000;
  // Taken before the smoothing below moves the base, so that smoothing doesn't alter the detail
  // that gets amplified.
  const int32_t detail = SaturateSigned(detailed - RoundShift((256 - params.fMix) * blurred + params.fMix * base, 8));
  if (params.fSmoothing != 0 && std::abs(detail) < params.fSmoothingLimit) {
    // The share grows as the detail shrinks, up to 256 for the whole: a slope of 64, a limit of
    // 100 and a detail of 40 give 64 x 60 / 32 = 120.
    const int32_t share = Min(RoundShift(params.fSmoothingSlope * (params.fSmoothingLimit - std::abs(detail)), 5), 256);
    base += RoundShift(params.fSmoothing * RoundShift(SaturateSigned(detailed - base) * share, 8), 8);
  }
  // The amount has no upper bound here, so the product needs 64 bits before it is saturated. An
  // amount of 384 turns a detail of 100 into 150.
  const int32_t amplified = SaturateTo<int16_t>((int64_t{params.fAmount} * detail + 128) >> 8);
  const int32_t sum = SaturateSigned(base + Core(amplified, params.fThreshold));
  // Measured after saturation, so the damping scales what really fits. The factor runs from about
  // 1 at either limit to 0 at white or black; a sum of 0x7000 keeps about half the change.
  // Highlights are judged by the sum, shadows by the base.
  int32_t change = sum - base;
  if (sum >= kHighlights) change = RoundShift(change * (INT16_MAX - sum), 13);
  if (base < kShadows) change = RoundShift(change * (base + kSignedOffset), 12);
  return base + change;
}

}  // namespace

void SharpenDetail16(const SharpenDetailPlanes& planes, PlaneView<int16_t> dst, AreaSize size,
                     const SharpenKernelParams& params, SharpenMode mode) {
  if (mode == SharpenMode::kShowMask) {
    return StoreSharpened(planes, dst, size, params, [](Index, Index, float mask) { return mask; });
  }
  if (mode == SharpenMode::kShowRadius) {
    // The default parameters switch the mask off, so its plane isn't read; the preview itself uses
    // the caller's, captured here.
    return StoreSharpened(planes, dst, size, {}, [=](Index y, Index x, float) {
      return RadiusPreview(ToPerceptual(planes.fSource(y, x)), ToPerceptual(planes.fBlurA(y, x)),
                           ToPerceptual(planes.fBlurB(y, x)), params);
    });
  }
  const auto clipFraction = RoundTo<int32_t>(params.fClipFraction * 256);
  // The normal and the amount mode both come here and give the same picture.
  WithConstant(mode == SharpenMode::kShowDetail, [&](auto onGray) {
    StoreSharpened(planes, dst, size, params, [=](Index y, Index x, float mask) {
      // The edge is clipped in levels, before the conversion to the square-root encoding.
      const int16_t source = planes.fSource(y, x), blurA = planes.fBlurA(y, x), blurB = planes.fBlurB(y, x);
      return Sharpen({ToPerceptual(source), ToPerceptual(blurA), ToPerceptual(blurB),
                      ToPerceptual(WithoutEdge(source, blurA, blurB, clipFraction)),
                      ToPerceptual(planes.fMinimum(y, x)), ToPerceptual(planes.fMaximum(y, x)), mask},
                     params, onGray);
    });
  });
}

void DetailSharpen16(PlaneSet<int16_t, 3> image, const DetailSharpenPlanes& planes, AreaSize size,
                     const DetailSharpenParams& params) {
  constexpr float kPreviewGray = 0.7f;
  WithConstant(params.fMode == SharpenMode::kShowDetail, [&](auto showsDetail) {
    ForEachPixel(size, [=](Index y, Index x) {
      const LevelRamps& ramps = params.fRamps;
      const float luminance = ToUnit(planes.fLuminance(y, x));
      const float sharpened = SharpenedLuminance(planes, y, x, params);
      // The three factors multiply, so a ramp at 0 cancels the change whatever the other weights
      // say.
      const float weight = Ramp(Min(luminance, sharpened), ramps.fFirstSlope, ramps.fFirstOffset) *
                           Ramp(luminance, ramps.fSecondSlope, ramps.fSecondOffset) *
                           Lerp(ToUnit(planes.fWeight(y, x)), 1, params.fWeightFloor);
      // Black can't be divided by, so its ratio counts as 0. A luminance of 0.4 sharpened to 0.5
      // at a weight of 0.5 gives a gain of 1.125.
      const float gain = Lerp(1.0f, luminance > 0 ? sharpened / luminance : 0, weight);
      image.Store(y, x, EachChannel(image.Load(y, x), [=](int16_t sample) {
                    // The preview shows the change before weighting, equal in all three channels.
                    // Otherwise the common gain keeps the proportions between the channels.
                    return FromUnit(showsDetail ? sharpened - luminance + kPreviewGray : ToUnit(sample) * gain);
                  }));
    });
  });
}

void SharpenDifferenceMask16(PlaneView<const int16_t> lower, PlaneView<int16_t> upper, AreaSize size, float gain) {
  ForEachPixel(size, [=](Index y, Index x) {
    // Encoding before subtracting makes shadows count for more: 0.04 against 0.01 differs by about
    // 0.1 here, by 0.03 in linear values.
    upper(y, x) = FromUnit(EdgeMask(ToPerceptual(upper(y, x)) - ToPerceptual(lower(y, x)), gain));
  });
}

void SharpenMaskResponse16(PlaneView<const int16_t> lower, PlaneView<int16_t> upper, AreaSize size, float gain) {
  ForEachPixel(size, [=](Index y, Index x) {
    upper(y, x) = FromUnit(EdgeMask(ToUnit(upper(y, x)) - ToUnit(lower(y, x)), gain));
  });
}

void UnsharpCombine16(PlaneView<const int16_t> base, PlaneView<const int16_t> detail, PlaneView<const int16_t> blurred,
                      PlaneView<int16_t> plane, AreaSize size, float amount) {
  constexpr float kFixedPointLimit = 128;
  // Written as a negation so that a NaN also takes the float path. An infinite amount must not
  // reach the halving loop below, which it would never leave.
  if (!(std::abs(amount) < kFixedPointLimit)) {
    return ForEachPixel(size, [=](Index y, Index x) {
      plane(y, x) = FromUnit(ToUnit(base(y, x)) + (ToUnit(detail(y, x)) - ToUnit(blurred(y, x))) * amount);
    });
  }
  int bits = kWeightBits;
  // Halving the amount and dropping a bit of the shift cancel out, which keeps the factor within
  // 16 bits. An amount of 3 becomes 0.75 with two bits less; below 128, seven halvings are enough.
  for (; std::abs(amount) > 1; amount /= 2) --bits;
  const auto factor = RoundTo<int16_t>(amount * kWeightOne);
  ForEachPixel(size, [=](Index y, Index x) {
    plane(y, x) = SaturateSigned(base(y, x) + RoundShift(factor * (detail(y, x) - blurred(y, x)), bits));
  });
}

void SharpenLuminance16(PlaneView<const int16_t> red, PlaneView<const int16_t> green, PlaneView<int16_t> dst,
                        AreaSize size, LevelTable encode) {
  // The weights add up to 1024, that is 1 << kShift, so equal red and green come out unchanged.
  constexpr int32_t kRed = 295, kGreen = 729, kShift = 10;
  for (Index y = 0; y < size.fRows; ++y) {
    const int16_t* reds = red.Row(y);
    const int16_t* greens = green.Row(y);
    int16_t* to = dst.Row(y);
    Index x = 0;
#if KERNEL_LEVEL == 3
    // Each red and green pair in one multiply-add. Unpacking and packing both work within each half of a vector, so
    // the columns come back in order; the weighted means fit 16 bits.
    const __m256i weights = _mm256_set1_epi32(kRed | kGreen << 16);
    const __m256i half = _mm256_set1_epi32(1 << (kShift - 1));
    const auto weighted = [&](__m256i pairs) {
      return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, weights), half), kShift);
    };
    for (; x + 16 <= size.fCols; x += 16) {
      const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(reds + x));
      const __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(greens + x));
      _mm256_storeu_si256(
          reinterpret_cast<__m256i*>(to + x),
          _mm256_packs_epi32(weighted(_mm256_unpacklo_epi16(r, g)), weighted(_mm256_unpackhi_epi16(r, g))));
    }
#endif
    // Takes the columns that don't fill a vector, or the whole row where there is no vector loop,
    // with the same weights and rounding.
    ForEachColumn(size.fCols - x, [=, reds = reds + x, greens = greens + x, to = to + x](Index c) {
      to[c] = static_cast<int16_t>((reds[c] * kRed + greens[c] * kGreen + (1 << (kShift - 1))) >> kShift);
    });
    // The encoding while the row is still in the nearest cache.
#if KERNEL_LEVEL == 3
    FetchRun(encode + kSignedOffset, to, to, size.fCols);
#else
    ForEachColumn(size.fCols, [=](Index c) { to[c] = FromLevel(encode[ToLevel(to[c])]); });
#endif
  }
}

void OutputSharpenRGB16(PlaneSet<const int16_t, 3> src, PlaneSet<int16_t, 3> blurred, AreaSize size,
                        const UnsharpParams& params) {
  const auto luminance = [](const Rgb& color) { return (color[1] + color[0] + color[1] + color[2]) * 0.25f; };
  ForEachPixel(size, [=](Index y, Index x) {
    const Rgb color = EachChannel(src.Load(y, x), ToUnit);
    Rgb sharp;
    Unrolled<3>([&](Index k) {
      // The blurred sample is read here, before the store below replaces it.
      sharp[k] = Clamp01(Core((color[k] - ToUnit(blurred[k](y, x))) * params.fAmount, params.fThreshold) + color[k]);
    });
    const float before = luminance(color);
    // Black gets a gain of 0 instead of a division by 0. A luminance of 0.4, sharpened to 0.5 at a
    // strength of 0.5, gives 0.45 / 0.4 = 1.125 for all channels.
    const float gain = before > 0 ? Lerp(before, luminance(sharp), params.fStrength) / before : 0;
    blurred.Store(y, x, EachChannel(color, [=](float v) { return FromUnit(gain * v); }));
  });
}

void OverlayDetail16(PlaneView<int16_t> plane, PlaneView<const int16_t> sharp, PlaneView<const int16_t> blurred,
                     AreaSize size, float amount, LevelRamps ramps) {
  ForEachPixel(size, [=](Index y, Index x) {
    const float value = ToUnit(plane(y, x));
    const float detail = ToUnit(sharp(y, x)) - ToUnit(blurred(y, x)) + 0.5f;
    // A detail of 0.5 leaves the value as it is, and the halves meet at 0.5. With a detail of 0.6,
    // 0.25 becomes 0.3 and 0.75 becomes 0.8.
    const float overlaid = value <= 0.5f ? 2 * value * detail : 1 - 2 * (1 - value) * (1 - detail);
    plane(y, x) = FromUnit(Lerp(value, Clamp01(overlaid), ramps(value) * amount));
  });
}

void SharpenCoredRow16(const int16_t* base, const int16_t* blurred, const int16_t* detailed, int16_t* dst,
                       uint32_t count, const CoredSharpenParams& params) {
  ForEachColumn(count,
                [=](Index x) { dst[x] = SaturateSigned(SharpenCored(base[x], blurred[x], detailed[x], params)); });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(SharpenKernels) {
  KERNEL_FORM(SharpenCoredRow16, kAVX, kAVX2);
  KERNEL_FORM(SharpenDetail16, kAVX, kAVX2);
  KERNEL_FORM(SharpenDifferenceMask16, kAVX, kAVX2);
  KERNEL_FORM(SharpenMaskResponse16, kAVX, kAVX2);
  KERNEL_FORM(OutputSharpenRGB16, kAVX, kAVX2);
  KERNEL_FORM(UnsharpCombine16, kAVX, kAVX2);
  KERNEL_FORM(DetailSharpen16, kAVX2);
  KERNEL_FORM(OverlayDetail16, kAVX, kAVX2);
  KERNEL_FORM(SharpenLuminance16, kAVX2);
}
