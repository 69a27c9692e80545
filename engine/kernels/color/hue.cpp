#include "kernels/color/hue.h"

#include <type_traits>

#include "kernels/exp2.h"
#include "kernels/support/curve.h"
#include "kernels/support/hue.h"
#include "kernels/support/level.h"
#include "kernels/support/levels.h"
#include "kernels/support/loops.h"

#if KERNEL_LEVEL >= 3
#include <immintrin.h>
#endif

namespace KERNEL_NAMESPACE {
namespace {

/// The furthest that one unit of saturation moves a colour toward full saturation.
constexpr float kSaturationReach = 5.0f / 6;

template <typename Planes>
HueRange LoadHueRange(const Planes& hueForm, Index y, Index x) {
  return {hueForm[0](y, x), hueForm[1](y, x), hueForm[2](y, x)};
}

/// Stores the new minimum and maximum where `changed`, else the old ones.
template <typename Planes>
void StoreRange(const Planes& hueForm, Index y, Index x, bool changed, const HueRange& color, const HueRange& old) {
  hueForm[0](y, x) = changed ? color.fLow : old.fLow;
  hueForm[1](y, x) = changed ? color.fHigh : old.fHigh;
}

/// How much less of the reach vibrance gives skin tones.
constexpr float kSkinRestraint = 17.0f / 42;

/// Fades changes of saturation out toward black.
float ShadowFade(float high) { return EaseOut(Min(16 * high, 1.0f)); }

/// Rises from magenta to red, and falls between a half and three quarters of the way to yellow.
float SkinWeight(float hue) {
  const float fromMagenta = hue + 1 >= 6 ? hue + 1 - 6 : hue + 1;
  return Clamp01(Min(fromMagenta, 1 - 4 * (fromMagenta - 1.5f)));
}

/// Multiplies the odds v / (1 - v).
float ScaleOdds(float v, float gain) { return gain * v / (gain * v + 1 - v); }

HueRange Lighten(HueRange color, float chroma, float amount) {
  const float weighted = amount * EaseOut(EaseOut(EaseOut(chroma)));
  const auto lift = [=](float v) { return v * (1 + (1 - v) * weighted); };
  return {lift(lift(color.fLow)), lift(lift(color.fHigh)), color.fHue};
}

/// A negative amount shrinks the range about its middle; a positive one lowers the minimum to `saturation`.
HueRange Resaturate(const HueRange& color, float amount, float saturation) {
  const auto [low, high, hue] = color;
  const float middle = (high + low) * 0.5f;
  const float shrink = Min(amount, 0.0f);
  return {amount > 0 ? high - saturation * high : low + (low - middle) * shrink, high + (high - middle) * shrink, hue};
}

float BoostSaturation(float saturation, float amount) {
  return saturation / (1 - amount * kSaturationReach * (1 - saturation));
}

float ApplyLocalTone(float v, float exposure, float contrast, float pivot) {
  const float gain = FastExp2(4 * exposure);
  const float centred = ScaleOdds(v, gain * (1 - pivot) / pivot);
  const float slope = FastExp2(0.75f * contrast);
  const float bend = 0.125f * (centred > 0.5f ? 1 - Square(4 * centred - 3) : Square(4 * centred - 1) - 1);
  const float bentOdds = centred + Clamp(slope - 1, -0.5f, 0.5f) * bend;
  const float bent = 2 * bentOdds - 1;

  // The bend gives slopes from 1/2 to 3/2; a rational curve supplies the rest. Where there is none, the curve is left
  // out, since 2 x - 1 would round away what a deep shadow holds.
  const float rest = slope >= 1 ? Max(slope * (2.0f / 3), 1.0f) : Min(2 * slope, 1.0f);
  const float stretched = rest != 1 ? 0.5f + 0.5f * (rest * bent) / (std::abs(bent) * (rest - 1) + 1) : bentOdds;
  const float contrasted = ScaleOdds(stretched, pivot / (1 - pivot));
  const float exposed = ScaleOdds(v, gain);
  return contrast != 0 ? contrasted : exposure != 0 ? exposed : v;
}

/// Applies the hue and lightness tables to a run, and hands back what the saturation table asks for. With AVX2 the
/// tables' fetches have loops of their own, which leaves the rest to vectors; the other builds measured faster with
/// the fetches in the loop.
void ApplyHueTables(PlaneSet<float, 4> run, Index count, const HueTables& tables, float* saturations) {
  const Curve newHue(tables.fHue), saturation(tables.fSaturation), lightness(tables.fLightness);
#if KERNEL_LEVEL == 3
  Run<float> hues, lightnesses;
  newHue.MapHueRun(run.fData[2], hues.data(), count);
  saturation.MapHueRun(run.fData[2], saturations, count);
  lightness.MapHueRun(run.fData[2], lightnesses.data(), count);
  const auto hueAt = [&hues](Index x, float) { return hues[x]; };
  const auto saturationAt = [saturations](Index x, float) { return saturations[x]; };
  const auto lightnessAt = [&lightnesses](Index x, float) { return lightnesses[x]; };
#else
  const auto hueAt = [newHue](Index, float hue) { return newHue.AtHue(hue); };
  const auto saturationAt = [saturation](Index, float hue) { return saturation.AtHue(hue); };
  const auto lightnessAt = [lightness](Index, float hue) { return lightness.AtHue(hue); };
#endif
  ForEachColumn(count, [=](Index x) {
    const HueRange color = LoadHueRange(run, 0, x);
    const float chroma = run[3](0, x);
    const float hue = hueAt(x, color.fHue);
    const float amount = saturationAt(x, color.fHue);
    StoreRange(run, 0, x, chroma != 0, Lighten(color, chroma, lightnessAt(x, color.fHue)), color);
    run[2](0, x) = chroma != 0 ? hue : color.fHue;
    saturations[x] = chroma != 0 ? amount : 0;
  });
}

void ApplyLocalSaturation(PlaneSet<float, 4> run, Index count, const float* hues, const float* global,
                          const float* local) {
  ForEachColumn(count, [=](Index x) {
    const HueRange color = LoadHueRange(run, 0, x);
    const float sum = global[x] + local[x];
    const float saturation = color.Chroma() / color.fHigh;
    const float spared = SkinWeight(hues[x]) * (1 - Square(saturation)) * Max(Min(local[x], sum), 0.0f) * 0.5f;
    const float amount = (sum - spared) * (1 - color.fLow) * ShadowFade(color.fHigh);
    const float odds = FastExp2((amount - 1) * 2.5f) * 6;
    const float boosted = amount > 1 ? ScaleOdds(saturation, odds) : BoostSaturation(saturation, amount);
    StoreRange(run, 0, x, color.fHigh > color.fLow, Resaturate(color, Max(sum, -1.0f), boosted), color);
  });
}

/// Positive vibrance, which treats skin tones apart. Grey stays as it is.
HueRange RaiseVibrance(const HueRange& color, float amount) {
  const auto [low, high, hue] = color;
  const float s = color.Chroma() / high;
  const float fade = ShadowFade(high);
  const float skin = SkinWeight(hue) * (1 - Square(s));
  const float strength = (skin * amount + 1 - skin) * amount;
  const float newHigh = high * (1 + EaseOut((1 - s) * s) * fade * strength * 0.25f * (1 - high));
  const float boosted = s / (1 - (kSaturationReach - kSkinRestraint * skin) * strength * (1 - low) * fade * (1 - s));
  const bool changed = high != low;
  return {changed ? newHigh - boosted * newHigh : low, changed ? newHigh : high, hue};
}

/// Negative vibrance, which needs no hue. Grey stays as it is.
HueRange LowerVibrance(const HueRange& color, float amount) {
  const float cut = -amount;
  const auto [low, high, hue] = color;
  const float s = (high - low) / high;
  const float fade = ShadowFade(high);
  const float newHigh = high * (1 - EaseOut((1 - s) * s) * (cut * fade) * (1 - high));
  const float reduced = (cut * s * (0.5f * s + 0.5f) * fade + 1 - cut) * s * (1 - 0.25f * cut);
  const bool changed = high != low;
  return {changed ? newHigh - reduced * newHigh : low, changed ? newHigh : high, hue};
}

/// A curve that is steep in the shadows, along which negative grey weights darken, and its inverse.
float ToDarkening(float v) { return 9 * v < 1 ? 3 * v / (6.75f * v + 0.25f) : 0.75f * v + 0.25f; }
float FromDarkening(float v) { return 3 * v < 1 ? v / (12 - 27 * v) : (v - 0.25f) / 0.75f; }

}  // namespace

void RGBToHueMinMax32(PlaneSet<const float, 3> rgb, PlaneSet<float, 4> hueForm, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) {
    const HueRange color = ToHueRange(rgb.Load(y, x));
    hueForm.Store(y, x, {color.fLow, color.fHigh, color.fHue, color.Chroma()});
  });
}

void HueMinMaxToRGB32(PlaneSet<const float, 3> hueForm, PlaneSet<float, 3> rgb, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) {
    HueRange color = LoadHueRange(hueForm, y, x);
    color.fHue -= color.fHue > 12 ? 12.0f : color.fHue > 6 ? 6.0f : 0.0f;
    rgb.Store(y, x, FromHueRange(color));
  });
}

void AdjustHSLByHue32(PlaneSet<float, 4> hueForm, AreaSize size, const HueTables& tables) {
  ForEachRun(size, [&](Index y, Index left, Index count) {
    const PlaneSet<float, 4> run = hueForm.At(y, left);
    Run<float> amounts;
    ApplyHueTables(run, count, tables, amounts.data());
    ForEachColumn(count, [run, &amounts](Index x) {
      const HueRange color = LoadHueRange(run, 0, x);
      const float amount = amounts[x] * (1 - color.fLow) * ShadowFade(color.fHigh);
      const float boosted = BoostSaturation(color.Chroma() / color.fHigh, amount);
      StoreRange(run, 0, x, amounts[x] != 0, Resaturate(color, amounts[x], boosted), color);
    });
  });
}

void AdjustExposureContrastLocal32(PlaneView<float> plane, AreaSize size, const LocalToneAmounts& local) {
  ForEachRun(size, [&](Index y, Index left, Index count) {
    float* values = &plane(y, left);
    const float* exposures = RunOrZeros(local.fExposure, y, left);
    const float* contrasts = RunOrZeros(local.fContrast, y, left);
    ForEachColumn(count, [=, pivot = local.fPivot](Index x) {
      values[x] = ApplyLocalTone(values[x], exposures[x], contrasts[x], pivot);
    });
  });
}

void AdjustHSLByHueLocal32(PlaneSet<float, 4> hueForm, AreaSize size, const HueTables& tables,
                           const LocalToneAmounts& local, PlaneView<const float> saturation) {
  ForEachRun(size, [&](Index y, Index left, Index count) {
    const PlaneSet<float, 4> run = hueForm.At(y, left);
    Run<float> oldHues, amounts;
    ForEachColumn(count, [run, &oldHues](Index x) { oldHues[x] = run[2](0, x); });
    ApplyHueTables(run, count, tables, amounts.data());
    if (local.fExposure || local.fContrast) {
      const LocalToneAmounts here{
          {RunOrZeros(local.fExposure, y, left)}, {RunOrZeros(local.fContrast, y, left)}, local.fPivot};
      for (const size_t plane : {0, 1})
        AdjustExposureContrastLocal32(run[plane], {1, static_cast<uint32_t>(count)}, here);
    }
    ApplyLocalSaturation(run, count, oldHues.data(), amounts.data(), RunOrZeros(saturation, y, left));
  });
}

void HSLTunerHueWeighted32(PlaneSet<float, 3> hueForm, AreaSize size, float amount) {
  ForEachPixel(size, [=](Index y, Index x) {
    const HueRange color = RaiseVibrance(LoadHueRange(hueForm, y, x), amount);
    hueForm[0](y, x) = color.fLow;
    hueForm[1](y, x) = color.fHigh;
  });
}

void HSLTunerPair32(PlaneSet<float, 2> hueForm, AreaSize size, float amount) {
  ForEachPixel(size, [=](Index y, Index x) {
    const auto [low, high] = hueForm.Load(y, x);
    const HueRange color = LowerVibrance({low, high, 0}, amount);
    hueForm.Store(y, x, {color.fLow, color.fHigh});
  });
}

namespace {

/// `in` and `out` are both the float planes, or the two sides of 16-bit levels.
template <typename In, typename Out>
void TuneVibrance(In in, Out out, AreaSize size, float amount) {
  // The hue form of a run stays in the nearest cache, and each loop keeps its values in registers. The hue comes
  // straight from the colour, within 0..6, so the way back needs no wrapping.
  WithConstant(amount > 0, [&](auto raises) {
    ForEachRun(size, [&](Index y, Index left, Index count) {
      const In from = in.At(y, left);
      const Out to = out.At(y, left);
      RunPlanes<float, 3> form;
      const PlaneSet<float, 3> hueForm = form.Planes();
      ForEachColumn(count, [=](Index x) {
        const HueRange color = ToHueRange(from.Load(0, x));
        hueForm.Store(0, x, {color.fLow, color.fHigh, color.fHue});
      });
      // Levels are written from the colours in a loop of their own: converted in the loop that makes the colours,
      // they left too few registers for its values.
      RunPlanes<float, 3> colors;
      PlaneSet<float, 3> tuned = colors.Planes();
      constexpr bool kToFloats = std::is_same_v<Out, PlaneSet<float, 3>>;
      if constexpr (kToFloats) tuned = to;
      ForEachColumn(count, [=](Index x) {
        const HueRange color = LoadHueRange(hueForm, 0, x);
        tuned.Store(0, x, FromHueRange(raises ? RaiseVibrance(color, amount) : LowerVibrance(color, amount)));
      });
      if constexpr (!kToFloats) ForEachColumn(count, [=](Index x) { to.Store(0, x, tuned.Load(0, x)); });
    });
  });
}

#if KERNEL_LEVEL >= 3
// Vibrance on levels, a vector of pixels at a time with every value in registers. Each step is the scalar code's step
// in the same order, and its minima, maxima and comparisons are the vector instructions that give what the scalar
// `a < b ? a : b` and comparisons give, so that every lane's result is the scalar result, NaN included. The two levels
// share the steps; they differ in the width of a vector, in how a comparison holds its answer, and in how levels come
// and go.
#if KERNEL_LEVEL == 3
using Floats = __m256;
using Mask = __m256;

Floats Splat(float value) { return _mm256_set1_ps(value); }
Floats Smaller(Floats a, Floats b) { return _mm256_min_ps(a, b); }
Floats Larger(Floats a, Floats b) { return _mm256_max_ps(a, b); }
template <int kPredicate>
Mask Compare(Floats a, Floats b) {
  return _mm256_cmp_ps(a, b, kPredicate);
}
/// GCC turns the blend of a mask that serves twice into a test of the mask's sign bits and a blend on that, two
/// instructions more each time; the instruction itself does not let it.
Floats Choose(Mask mask, Floats yes, Floats no) {
  Floats chosen;
  asm("vblendvps %3, %2, %1, %0" : "=x"(chosen) : "x"(no), "x"(yes), "x"(mask));
  return chosen;
}
Floats ZeroWhere(Mask mask, Floats values) { return _mm256_andnot_ps(mask, values); }
Floats LoadLanes(const float* values) { return _mm256_load_ps(values); }
void StoreLanes(float* values, Floats lanes) { _mm256_store_ps(values, lanes); }
#else
using Floats = __m512;
using Mask = __mmask16;

Floats Splat(float value) { return _mm512_set1_ps(value); }
Floats Smaller(Floats a, Floats b) { return _mm512_min_ps(a, b); }
Floats Larger(Floats a, Floats b) { return _mm512_max_ps(a, b); }
template <int kPredicate>
Mask Compare(Floats a, Floats b) {
  return _mm512_cmp_ps_mask(a, b, kPredicate);
}
Floats Choose(Mask mask, Floats yes, Floats no) { return _mm512_mask_blend_ps(mask, no, yes); }
Floats ZeroWhere(Mask mask, Floats values) { return _mm512_maskz_mov_ps(static_cast<Mask>(~mask), values); }
Floats LoadLanes(const float* values) { return _mm512_load_ps(values); }
void StoreLanes(float* values, Floats lanes) { _mm512_store_ps(values, lanes); }
#endif
Mask Above(Floats a, Floats b) { return Compare<_CMP_GT_OQ>(a, b); }

Floats EaseOutLanes(Floats t) { return (Splat(2) - t) * t; }
Floats ShadowFadeLanes(Floats high) { return EaseOutLanes(Smaller(Splat(16) * high, Splat(1))); }

struct HueLanes {
  Floats fLow;
  Floats fHigh;
  Floats fHue;
};

HueLanes ToHueLanes(Floats r, Floats g, Floats b) {
  const Floats larger = Larger(g, b), smaller = Smaller(g, b);
  const Floats other = Larger(smaller, r), low = Smaller(smaller, r);
  const Floats high = Larger(larger, other);
  const Floats ratio = (Smaller(larger, other) - low) / (high - low);
  Floats hue = ZeroWhere(Compare<_CMP_EQ_OQ>(high, low), ratio);
  hue = Choose(Above(larger, other), Splat(2) - hue, hue);
  hue = Choose(Above(smaller, r), Splat(4) - hue, hue);
  hue = Choose(Above(b, g), Splat(6) - hue, hue);
  return {low, high, hue};
}

struct ColorLanes {
  Floats fChannels[3];
};

ColorLanes FromHueLanes(const HueLanes& color) {
  const auto [low, high, hue] = color;
  const Floats withinHalf = Smaller(hue, Splat(6) - hue);
  const Floats withinThird = Smaller(withinHalf, Splat(4) - withinHalf);
  const Floats middle = low + (high - low) * Smaller(withinThird, Splat(2) - withinThird);
  const Mask pastThird = Above(withinThird, Splat(1)), pastHalf = Above(withinHalf, Splat(2));
  const Mask pastMiddle = Above(hue, Splat(3));
  const Floats first = Choose(pastThird, middle, high), second = Choose(pastThird, high, middle);
  const Floats third = Choose(pastHalf, first, low);
  return {{Choose(pastHalf, low, first), Choose(pastMiddle, third, second), Choose(pastMiddle, second, third)}};
}

/// What `RaiseVibrance` finds before it moves the range: the saturation, the fade toward black, the skin weight and the
/// strength that it gives.
struct VibranceTerms {
  Floats fSaturation;
  Floats fFade;
  Floats fSkin;
  Floats fStrength;
};

VibranceTerms RaiseVibranceTerms(const HueLanes& color, Floats amount) {
  const Floats one = Splat(1);
  const auto [low, high, hue] = color;
  const Floats s = (high - low) / high;
  const Floats fade = ShadowFadeLanes(high);
  const Floats fromMagenta0 = hue + one;
  const Floats fromMagenta = Choose(Compare<_CMP_GE_OQ>(fromMagenta0, Splat(6)), fromMagenta0 - Splat(6), fromMagenta0);
  const Floats weight = Smaller(fromMagenta, one - Splat(4) * (fromMagenta - Splat(1.5f)));
  const Floats skin = Smaller(Larger(weight, Splat(0)), one) * (one - s * s);
  return {s, fade, skin, (skin * amount + one - skin) * amount};
}

/// As `RaiseVibrance`, from its terms.
HueLanes RaiseVibranceLanes(const HueLanes& color, const VibranceTerms& terms) {
  const Floats one = Splat(1);
  const auto [low, high, hue] = color;
  const auto [s, fade, skin, strength] = terms;
  const Floats newHigh = high * (one + EaseOutLanes((one - s) * s) * fade * strength * Splat(0.25f) * (one - high));
  const Floats reach = Splat(kSaturationReach) - Splat(kSkinRestraint) * skin;
  const Floats boosted = s / (one - reach * strength * (one - low) * fade * (one - s));
  const Mask changed = Compare<_CMP_NEQ_UQ>(high, low);
  return {Choose(changed, newHigh - boosted * newHigh, low), Choose(changed, newHigh, high), hue};
}

/// As `LowerVibrance`.
HueLanes LowerVibranceLanes(const HueLanes& color, float amount) {
  const Floats one = Splat(1), cut = Splat(-amount);
  const auto [low, high, hue] = color;
  const Floats s = (high - low) / high;
  const Floats fade = ShadowFadeLanes(high);
  const Floats newHigh = high * (one - EaseOutLanes((one - s) * s) * (cut * fade) * (one - high));
  const Floats reduced =
      (cut * s * (Splat(0.5f) * s + Splat(0.5f)) * fade + one - cut) * s * (one - Splat(0.25f) * cut);
  const Mask changed = Compare<_CMP_NEQ_UQ>(high, low);
  return {Choose(changed, newHigh - reduced * newHigh, low), Choose(changed, newHigh, high), hue};
}

/// Pixels a run takes at once, and pixels in a vector.
constexpr Index kVibranceLanes = 16;
constexpr Index kHueLanes = sizeof(Floats) / sizeof(float);

/// Planes of a run, in the nearest cache: its hue form, then its colours, and the terms of the vibrance beside them.
class RunLanes {
 public:
  HueLanes LoadHue(Index x) const { return {Load(0, x), Load(1, x), Load(2, x)}; }
  void StoreHue(Index x, const HueLanes& color) {
    Store(0, x, color.fLow);
    Store(1, x, color.fHigh);
    Store(2, x, color.fHue);
  }
  /// The hue stays as it is.
  void StoreRange(Index x, const HueLanes& color) {
    Store(0, x, color.fLow);
    Store(1, x, color.fHigh);
  }
  ColorLanes LoadColor(Index x) const { return {{Load(0, x), Load(1, x), Load(2, x)}}; }
  void StoreColor(Index x, const ColorLanes& color) {
    for (size_t k = 0; k < 3; ++k) Store(k, x, color.fChannels[k]);
  }
  VibranceTerms LoadTerms(Index x) const { return {Load(3, x), Load(4, x), Load(5, x), Load(6, x)}; }
  void StoreTerms(Index x, const VibranceTerms& terms) {
    Store(3, x, terms.fSaturation);
    Store(4, x, terms.fFade);
    Store(5, x, terms.fSkin);
    Store(6, x, terms.fStrength);
  }

 private:
  Floats Load(size_t plane, Index x) const { return LoadLanes(&fPlanes[plane * kPlaneStep + x]); }
  void Store(size_t plane, Index x, Floats values) { StoreLanes(&fPlanes[plane * kPlaneStep + x], values); }

  // Planes a multiple of 4 KB apart would make the processor take stores to one for loads from the other, and wait.
  static constexpr Index kPlaneStep = kRunLength + 16;
  static constexpr size_t kPlanes = 7;
  alignas(sizeof(Floats)) float fPlanes[kPlanes * kPlaneStep];
};

#if KERNEL_LEVEL == 3
/// Eight of sixteen levels of a 16-bit plane as `LevelsIn` reads them: half 0 has the first four of each half of
/// `levels`, half 1 the others. Unpacking stays within the halves of a vector, as packing does on the way back.
Floats LevelLanes(__m256i levels, int half) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i wide = half == 0 ? _mm256_unpacklo_epi16(levels, zero) : _mm256_unpackhi_epi16(levels, zero);
  return _mm256_cvtepi32_ps(wide) * Splat(LevelsIn::kScale);
}

/// Levels as `LevelsOut` writes them, rounded and pinned, in the order in which `LevelLanes` took them. Packing pins
/// below: what truncates to a negative number, and what the conversion cannot hold, NaN among it, gives 0. So only the
/// top is pinned first, by a minimum that passes NaN on.
__m256i LevelsOfLanes(Floats first, Floats second) {
  const Floats top = Splat(float{kMaxLevel});
  const auto level = [&](Floats value) { return _mm256_cvttps_epi32(Smaller(top, value * top + Splat(0.5f))); };
  return _mm256_packus_epi32(level(first), level(second));
}

/// Sixteen levels of each plane from column `i`, as `LevelsIn` reads them, into the run's colours.
class LevelsInLanes {
 public:
  LevelsInLanes(uint16_t flip, Index /*count*/) : fFlip(_mm256_set1_epi16(static_cast<int16_t>(flip))) {}

  void Convert(const uint16_t* const from[3], Index i, RunLanes& run) const {
    __m256i in[3];
    for (size_t k = 0; k < 3; ++k) {
      in[k] = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from[k] + i)), fFlip);
    }
    for (int half = 0; half < 2; ++half) {
      run.StoreColor(i + half * kHueLanes,
                     {{LevelLanes(in[0], half), LevelLanes(in[1], half), LevelLanes(in[2], half)}});
    }
  }

 private:
  __m256i fFlip;
};

/// Sixteen of the run's colours from column `i`, as `LevelsOut` writes them, into each plane.
class LevelsOutLanes {
 public:
  LevelsOutLanes(uint16_t flip, Index /*count*/) : fFlip(_mm256_set1_epi16(static_cast<int16_t>(flip))) {}

  void Convert(const RunLanes& run, Index i, uint16_t* const to[3]) const {
    const ColorLanes first = run.LoadColor(i), second = run.LoadColor(i + kHueLanes);
    for (size_t k = 0; k < 3; ++k) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to[k] + i),
                          _mm256_xor_si256(LevelsOfLanes(first.fChannels[k], second.fChannels[k]), fFlip));
    }
  }

 private:
  __m256i fFlip;
};
#else
/// The levels of the run's last columns, short of a vector, are read and written under a mask; the lanes beyond hold
/// black, whose results nobody writes.
class RunMask {
 public:
  explicit RunMask(Index count) : fCount(count) {}

  __mmask16 At(Index i) const {
    return fCount - i >= kVibranceLanes ? __mmask16{0xffff} : static_cast<__mmask16>((1u << (fCount - i)) - 1);
  }

 private:
  Index fCount;
};

/// Sixteen levels of each plane from column `i`, as `LevelsIn` reads them, into the run's colours.
class LevelsInLanes {
 public:
  LevelsInLanes(uint16_t flip, Index count) : fFlip(_mm256_set1_epi16(static_cast<int16_t>(flip))), fMask(count) {}

  void Convert(const uint16_t* const from[3], Index i, RunLanes& run) const {
    ColorLanes color;
    for (size_t k = 0; k < 3; ++k) {
      const __m256i levels = _mm256_xor_si256(_mm256_maskz_loadu_epi16(fMask.At(i), from[k] + i), fFlip);
      color.fChannels[k] = _mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(levels)) * Splat(LevelsIn::kScale);
    }
    run.StoreColor(i, color);
  }

 private:
  __m256i fFlip;
  RunMask fMask;
};

/// Sixteen of the run's colours from column `i`, as `LevelsOut` writes them, into each plane. The levels are pinned
/// as packing pins them: only the top by a minimum that passes NaN on, then below at 0, where the conversion gives what
/// truncates to a negative number and what it cannot hold, NaN among it.
class LevelsOutLanes {
 public:
  LevelsOutLanes(uint16_t flip, Index count) : fFlip(_mm256_set1_epi16(static_cast<int16_t>(flip))), fMask(count) {}

  void Convert(const RunLanes& run, Index i, uint16_t* const to[3]) const {
    const Floats top = Splat(float{kMaxLevel});
    const ColorLanes color = run.LoadColor(i);
    for (size_t k = 0; k < 3; ++k) {
      const __m512i level = _mm512_cvttps_epi32(Smaller(top, color.fChannels[k] * top + Splat(0.5f)));
      const __m256i levels = _mm512_cvtusepi32_epi16(_mm512_max_epi32(level, _mm512_setzero_si512()));
      _mm256_mask_storeu_epi16(to[k] + i, fMask.At(i), _mm256_xor_si256(levels, fFlip));
    }
  }

 private:
  __m256i fFlip;
  RunMask fMask;
};
#endif

/// `count` columns from column `x` of row `y`, a multiple of `kVibranceLanes` but at AVX-512. Each step has a loop of
/// its own: in fewer loops, the chain of steps from a level to its result was too long for the processor to overlap
/// enough columns, and the run took longer. The levels are converted apart from the hue, and the raising vibrance finds
/// its terms apart from the range that they move, for the same reason.
template <bool kRaises>
void TuneVibranceRun(const Levels16& levels, Index y, Index x, Index count, float amount) {
  // The rows' addresses are taken first: a store of levels might alias `levels` for all the compiler knows.
  const uint16_t* from[3];
  uint16_t* to[3];
  for (size_t k = 0; k < 3; ++k) {
    from[k] = &levels.fSrc[k](y, x);
    to[k] = &levels.fDst[k](y, x);
  }
  // The strip below is asked for as a strip begins; at AVX-512 the first loop still waited for a run's levels until
  // the run above asked for them too.
  for (size_t k = 0; k < 3; ++k) PrefetchRowBelow(levels.fSrc[k], y, x, count);
  const LevelsInLanes in(levels.fSrcFlip, count);
  const LevelsOutLanes out(levels.fDstFlip, count);
  RunLanes run;
  for (Index i = 0; i < count; i += kVibranceLanes) in.Convert(from, i, run);
  for (Index i = 0; i < count; i += kHueLanes) {
    const auto [r, g, b] = run.LoadColor(i).fChannels;
    run.StoreHue(i, ToHueLanes(r, g, b));
  }
  if constexpr (kRaises) {
    for (Index i = 0; i < count; i += kHueLanes) run.StoreTerms(i, RaiseVibranceTerms(run.LoadHue(i), Splat(amount)));
    for (Index i = 0; i < count; i += kHueLanes)
      run.StoreRange(i, RaiseVibranceLanes(run.LoadHue(i), run.LoadTerms(i)));
  } else {
    for (Index i = 0; i < count; i += kHueLanes) run.StoreRange(i, LowerVibranceLanes(run.LoadHue(i), amount));
  }
  for (Index i = 0; i < count; i += kHueLanes) run.StoreColor(i, FromHueLanes(run.LoadHue(i)));
  for (Index i = 0; i < count; i += kVibranceLanes) out.Convert(run, i, to);
}
#endif

}  // namespace

void HSLTunerRGB32(PlaneSet<float, 3> rgb, AreaSize size, float amount) { TuneVibrance(rgb, rgb, size, amount); }

void HSLTunerRGB16(const Levels16& levels, AreaSize size, float amount) {
  Index vectorCols = 0;
#if KERNEL_LEVEL >= 3
  vectorCols = KERNEL_LEVEL == 3 ? size.fCols - size.fCols % kVibranceLanes : size.fCols;
  WithConstant(amount > 0, [&](auto raises) {
    ForEachRun({size.fRows, static_cast<uint32_t>(vectorCols)}, [&](Index y, Index x, Index count) {
      TuneVibranceRun<decltype(raises)::value>(levels, y, x, count, amount);
    });
  });
#endif
  const Levels16 rest{levels.fSrc.At(0, vectorCols), levels.fDst.At(0, vectorCols), levels.fSrcFlip, levels.fDstFlip};
  TuneVibrance(SourceOf(rest), DestinationOf(rest), {size.fRows, static_cast<uint32_t>(size.fCols - vectorCols)},
               amount);
}

void HueWeightedGray32(PlaneSet<const float, 3> rgb, PlaneView<float> gray, AreaSize size, CurveView weights) {
  // The curve's fetches have a loop of their own. The gray plane may be the first of the colour's.
  const Curve curve(weights);
  ForEachRun(size, [&](Index y, Index left, Index count) {
    const PlaneSet<const float, 3> from = rgb.At(y, left);
    Run<float> hues, shares;
    ForEachColumn(count, [=, &hues](Index x) { hues[x] = ToHueRange(from.Load(0, x)).fHue; });
    curve.MapHueRun(hues.data(), shares.data(), count);
    ForEachColumn(count, [=, &shares, to = &gray(y, left)](Index x) {
      const auto [low, high, hue] = ToHueRange(from.Load(0, x));
      const float weight = shares[x];
      const float darkened = FromDarkening(Clamp01(Lerp(ToDarkening(low), ToDarkening(high), weight)));
      const float mixed = Clamp01(weight < 0 ? darkened : Lerp(low, high, weight));
      to[x] = high == low ? low : mixed;
    });
  });
}

void LocalColorToning32(PlaneSet<float, 3> rgb, AreaSize size, PlaneView<const float> blueYellow,
                        PlaneView<const float> magentaGreen) {
  constexpr float kLongest = 1.9375f;
  static constexpr Rgb kYellow{22.0f / 84, 10.0f / 84, -42.0f / 84};
  static constexpr Rgb kGreen{-37.0f / 84, 27.0f / 84, -17.0f / 84};
  ForEachPixel(size, [=](Index y, Index x) {
    const float yellow = blueYellow(y, x);
    const float green = magentaGreen(y, x);
    const float limiter = kLongest / std::sqrt(Square(yellow) + Square(green) + Square(kLongest));
    Unrolled<3>([&](Index k) {
      float& v = rgb[k](y, x);
      v += (kYellow[k] * yellow + kGreen[k] * green) * limiter * v * (1 - v);
    });
  });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(HueKernels) {
  KERNEL_FORM(RGBToHueMinMax32, kAVX, kAVX2);
  KERNEL_FORM(HueMinMaxToRGB32, kAVX, kAVX2);
  KERNEL_FORM(AdjustHSLByHue32, kAVX, kAVX2);
  KERNEL_FORM(HSLTunerHueWeighted32, kAVX, kAVX2);
  KERNEL_FORM(HSLTunerPair32, kAVX, kAVX2);
  KERNEL_FORM(HSLTunerRGB32, kAVX, kAVX2);
  KERNEL_FORM(HSLTunerRGB16, kAVX, kAVX2, kAVX512);
  KERNEL_FORM(HueWeightedGray32, kAVX);
  KERNEL_FORM(AdjustHSLByHueLocal32, kAVX, kAVX2);
  KERNEL_FORM(AdjustExposureContrastLocal32, kAVX, kAVX2);
  KERNEL_FORM(LocalColorToning32, kAVX, kAVX2);
}
