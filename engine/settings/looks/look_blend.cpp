/*
 * Merges a look into a picture's adjustments at the look's amount. `BlendLookIntoAdjustments`
 * drives the steps, which all write into the same target and only read the look: white balance,
 * treatment, single values, split toning, tone curves, local corrections and tables. Split toning
 * and the parametric curve are kept out of the loop over single values, because their sliders have
 * a meaning only together. Where picture and look both bend the tones, the curves are chained and
 * sampled into one channel.
 */
#include "settings/looks/look_blend.h"

#include <cmath>

#include "foundation/color/gamma.h"
#include "foundation/core/scalar.h"
#include "foundation/math/spline.h"
#include "settings/adjust/parametric_curve.h"
#include "settings/looks/look_params.h"

namespace {

using enum Setting;

// These two are blended as wholes, not value by value.
constexpr zv_setting_run kSplitToningSettings{kSplitToningShadowHue, kSplitToningBalance};
constexpr zv_setting_run kParametricSettings{kParametricShadows, kParametricHighlightSplit};

int32_t Blended(int32_t value, int32_t lookValue, const zv_setting_range& range, double amount) {
  return RoundTo<int32_t>(BlendSettingValue(value, range, lookValue, range, amount));
}

/// The look's value at that amount; neutral where it has none.
int32_t Scaled(const zv_adjust_params& look, Setting id, double amount) {
  // A setting that cannot be scaled comes back whole, even at amount 0.
  const int32_t value = look.ValueOrNeutral(id);
  if (!IsAmountScalable(id)) return value;
  return RoundTo<int32_t>(ScaleSettingValue(value, SettingRange(id, /*extendedExposure=*/false), amount));
}

bool TakesValue(const zv_adjust_params& target, const zv_look_params& look, Setting id) {
  // `BlendSplitToning` and `BlendParametricCurve` handle these; taking them here as well would
  // apply them twice.
  if (kSplitToningSettings.Contains(id) || kParametricSettings.Contains(id)) return false;
  // The picture's own vignette stands as a whole, so no value of the look's may mix into it.
  if (kPostCropVignetteSettings.Contains(id) && target.IsOn(Switch::kOverrideLookVignette)) return false;
  if (IsGrayMixerSetting(id) && look.IsFullGrayscale()) return false;
  return look.fAdjust.IsSettingActive(id);
}

void BlendValues(zv_adjust_params& target, const zv_look_params& look, bool extendedExposure) {
  for (const Setting id : kAllSettings) {
    const int32_t value = look.fAdjust[id];
    const zv_setting_range range = SettingRange(id, extendedExposure);
    // A value outside its range is skipped, not clamped, so it leaves the target's setting as it
    // was.
    if (value < range.minimum || value > range.maximum || !TakesValue(target, look, id)) continue;

    switch (LookBlendKind(id)) {
      case LookBlend::kNever: break;
      // Written even when the look's value is neutral, so it can reset the target's; the two cases
      // below leave the target alone then.
      case LookBlend::kTaken: target[id] = Scaled(look.fAdjust, id, look.fAmount); break;
      case LookBlend::kShape:
        if (value != range.neutral) target[id] = value;
        break;
      case LookBlend::kBlended:
        if (value != range.neutral) target[id] = Blended(target.ValueOrNeutral(id), value, range, look.fAmount);
        break;
    }
  }
}

void BlendSplitToning(zv_adjust_params& target, const zv_adjust_params& look, double amount) {
  const int32_t shadows = Scaled(look, kSplitToningShadowSaturation, amount);
  const int32_t highlights = Scaled(look, kSplitToningHighlightSaturation, amount);
  // A look without colour must not shift the balance. Past this line `added` is above zero, which
  // also keeps the divisor below from being zero.
  if (shadows == 0 && highlights == 0) return;

  // Each side's balance counts by how much colour that side brings.
  const double own =
      target.ValueOrNeutral(kSplitToningShadowSaturation) + target.ValueOrNeutral(kSplitToningHighlightSaturation);
  const double added = shadows + highlights;
  // A picture with saturations summing to 30 at balance 20 and a look with 10 at balance -40 give
  // (600 - 400) / 40 = 5. The sums are taken before `combine` overwrites the saturations.
  target[kSplitToningBalance] = RoundTo<int32_t>(
      (target.ValueOrNeutral(kSplitToningBalance) * own + look.ValueOrNeutral(kSplitToningBalance) * added) /
      (own + added));

  const auto combine = [&](Setting hue, Setting saturation, int32_t lookSaturation) {
    const zv_toning_color sum = CombineSplitToning({look.ValueOrNeutral(hue), lookSaturation},
                                                   {target.ValueOrNeutral(hue), target.ValueOrNeutral(saturation)});
    target[hue] = sum.fHue;
    target[saturation] = sum.fSaturation;
  };
  combine(kSplitToningShadowHue, kSplitToningShadowSaturation, shadows);
  combine(kSplitToningHighlightHue, kSplitToningHighlightSaturation, highlights);
}

/// Moves the look's parametric curve into the target's sliders if those are free. Returns what is left to apply.
zv_parametric_values BlendParametricCurve(zv_adjust_params& target, const zv_adjust_params& look, double amount) {
  zv_adjust_params scaled(DefaultsMode::kUnset);
  for (const Setting id : kParametricSettings) scaled[id] = Scaled(look, id, amount);
  // Tested after scaling, so a curve that the amount has flattened to nothing leaves the target's
  // sliders untouched.
  if (!scaled.ParametricValues().HasEffect()) return {};
  // One set of sliders cannot hold two curves, so the look's is handed back to be merged into the
  // master channel.
  if (target.ParametricValues().HasEffect()) return scaled.ParametricValues();
  // All are copied, splits included, because the region values mean something only with the splits
  // they were set for.
  for (const Setting id : kParametricSettings) target[id] = scaled[id];
  return {};
}

zv_tone_curve_channel ValidOrNull(const zv_tone_curve_channel& channel) {
  return channel.IsValid() ? channel : zv_tone_curve_channel();
}

void BlendChannel(zv_tone_curve_channel& target, zv_tone_curve_channel look, const zv_parametric_values& parametric) {
  // A free channel takes the look's points unchanged. The exchange leaves `look` null, so that the
  // merge below cannot apply it a second time.
  if (ValidOrNull(target).IsNull() && !look.IsNull()) target = std::exchange(look, {});
  // Merging resamples the curve, so it is done only if there is something to add; otherwise the
  // target keeps its exact points.
  if (parametric.HasEffect() || !look.IsNull()) target = MergeToneCurves(parametric, ValidOrNull(target), look);
}

void BlendToneCurves(zv_adjust_params& target, const zv_adjust_params& look, double amount) {
  const zv_parametric_values parametric = BlendParametricCurve(target, look, amount);
  for (uint32_t index = 0; index < zv_tone_curve::kChannelCount; ++index) {
    zv_tone_curve_channel channel = ValidOrNull(look.fToneCurve2012.fChannels[index]);
    channel.ApplyAmount(amount);
    // The parametric remainder goes into the master channel alone; in the colour channels too it
    // would act more than once.
    BlendChannel(target.fToneCurve2012.fChannels[index], channel,
                 index == zv_tone_curve::kMaster ? parametric : zv_parametric_values());
  }
}

template <class Table>
void BlendTable(Table& target, const Table& look, double amount) {
  if (!look.IsValid()) return;
  // The look's table replaces the picture's, the two are not mixed. A table stored at 0.8 in a
  // look at 0.5 ends at 0.4.
  target = look;
  target.SetAmount(amount * look.Amount());
}

}  // namespace

void BlendLookIntoAdjustments(zv_adjust_params& target, const zv_look_params& look, const zv_look_target& picture) {
  const zv_adjust_params& source = look.fAdjust;
  if (picture.fAsShotWhite) {
    BlendLookWhiteBalance(target, source, look.fAmount, *picture.fAsShotWhite, picture.fOfPicture);
  }
  if (source[Switch::kConvertToGrayscale] != SwitchState::kUnspecified) {
    target[Switch::kConvertToGrayscale] = source[Switch::kConvertToGrayscale];
  }

  BlendValues(target, look, picture.fExtendedExposure);
  BlendSplitToning(target, source, look.fAmount);
  // Switching the curve off also holds back the look's parametric sliders, since `BlendValues`
  // leaves them to this step.
  if (source[Switch::kEnableToneCurve] != SwitchState::kOff) BlendToneCurves(target, source, look.fAmount);
  if (!source.fLocalCorrections.IsEmpty()) {
    BlendLocalCorrections(target.fLocalCorrections, source.fLocalCorrections, look.fAmount, picture.fFrame);
  }
  BlendTable(target.fLookTable, source.fLookTable, look.fAmount);
  BlendTable(target.fRGBTable, source.fRGBTable, look.fAmount);
}

void BlendLookWhiteBalance(zv_adjust_params& target, const zv_adjust_params& look, double amount,
                           const dng_xy_coord& asShotWhite, bool ofPicture) {
  const std::optional<zv_temp_tint> change = look.WhiteBalanceTempTint();
  const std::optional<zv_temp_tint> current = target.WhiteBalanceTempTint(asShotWhite);
  // Zero increments return early, so the target's white is not rewritten through a rounded
  // temperature and tint.
  if (!change || !current || *change == zv_temp_tint()) return;

  constexpr zv_setting_range kRange{-100, 0, 100};
  const auto blend = [&](int32_t value, int32_t lookValue) {
    const double blended = BlendSettingValue(value, kRange, lookValue, kRange, amount);
    // A blended 12.7 becomes 13 for a picture and 12 without one; -12.7 becomes -13 or -12.
    return ofPicture ? RoundTo<int32_t>(blended) : TruncateTo<int32_t>(blended);
  };
  const zv_temp_tint blended{blend(current->fTemperature, change->fTemperature), blend(current->fTint, change->fTint)};
  target.SetCustomWhiteBalance(WhiteBalanceXYFromTempTint(blended, WhiteBalanceScale::kRelative, asShotWhite));
}

zv_toning_color CombineSplitToning(zv_toning_color look, zv_toning_color target) {
  if (target.fSaturation == 0) return look;
  const double lookAngle = DegreesToRadians(look.fHue), targetAngle = DegreesToRadians(target.fHue);
  const double x = std::cos(targetAngle) * target.fSaturation + std::cos(lookAngle) * look.fSaturation;
  const double y = std::sin(targetAngle) * target.fSaturation + std::sin(lookAngle) * look.fSaturation;
  // Hue 0 at 30 and hue 90 at 40 give a length of 50 at about 53 degrees. Equal hues at 80 and 60
  // would reach 140 and are held at 100.
  const int32_t saturation = Clamp(RoundTo<int32_t>(std::hypot(x, y)), 0, 100);
  // Opposite hues of equal strength cancel out, and the angle of what remains would be noise.
  if (saturation == 0) return {};
  // `atan2` yields -180 to 180 degrees; the modulo turns -90 into 270.
  return {FloorModulo(RoundTo<int32_t>(RadiansToDegrees(std::atan2(y, x))), 360), saturation};
}

zv_tone_curve_channel MergeToneCurves(const zv_parametric_values& parametric, const zv_tone_curve_channel& first,
                                      const zv_tone_curve_channel& second) {
  constexpr int32_t kMax = zv_tone_curve_channel::kMaxValue;
  // Spreads the points evenly over the range. The last one falls on `kMax` exactly only if
  // `kMaxPoints - 1` divides it, so the two constants belong together.
  constexpr int32_t kStep = kMax / (zv_tone_curve_channel::kMaxPoints - 1);

  const dng_1d_function& gamma = dng_function_GammaEncode_sRGB::Get();
  const zv_curve_parametric regions(parametric);
  dng_spline_solver firstSpline, secondSpline;
  first.ToSpline(firstSpline);
  second.ToSpline(secondSpline);

  zv_tone_curve_channel merged;
  merged.Clear();
  for (int32_t input = 0; input <= kMax; input += kStep) {
    // The parametric curve works on linear values and the channels on sRGB-encoded ones, so the
    // input is decoded here and encoded again for the splines. Clamping between the stages keeps
    // each input within 0 to 1 when the stage before overshoots.
    const double linear = Clamp01(regions.Evaluate(gamma.EvaluateInverse(static_cast<double>(input) / kMax)));
    const double output = secondSpline.Evaluate(Clamp01(firstSpline.Evaluate(gamma.Evaluate(linear))));
    merged.Add(input, RoundTo<int32_t>(kMax * Clamp01(output)));
  }
  return merged;
}
