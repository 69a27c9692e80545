/*
 * Translates between the numbers on the sliders and the settings of a picture. SetParamValue
 * clamps to the slider's range and hands over to StoreParamValue, which PushForPreview calls
 * directly to go past that range. Temperature, tint, fade and blur are kept as a white balance, a
 * tone curve and a blur radius, and are worked out again when read; the others are read straight
 * from their setting.
 */
#include "api/core/sliders.h"

#include "api/core/catalogue.h"
#include "foundation/core/scalar.h"
#include "negative/engine_negative.h"
#include "settings/adjust/adjust_params.h"

namespace {

using namespace Velmora::FQManagerUtils;

constexpr int32_t kGreatestFade = 70;

zv_tone_curve_channel& FadeCurveOf(zv_adjust_params& adjust) {
  return adjust.fToneCurve2012.fChannels[zv_tone_curve::kMaster];
}

int32_t FadeOf(const zv_adjust_params& adjust) {
  const auto points = adjust.fToneCurve2012.fChannels[zv_tone_curve::kMaster].Points();
  // The output of the curve's first point is the fade, so FadeCurve must keep putting it there.
  return points.empty() ? 0 : points.front().fOutput;
}

/// Lifts black and lowers white, and holds the middle tones.
zv_tone_curve_channel FadeCurve(int32_t fade) {
  // No fade is an empty curve and not a straight one, and FadeOf reads that as 0.
  if (fade == 0) return {};
  // A fade of 70 lifts black to 70 and lowers white to 185, which still leaves the curve rising
  // through 100 and 155.
  return {{0, fade}, {100, 100}, {155, 155}, {255, 255 - fade}};
}

}  // namespace

KvoSliderRange SliderRange(int32_t id) {
  switch (id) {
    case KvoTint:
    case KvoTemperature: return {-100, 100};
    case KvoFade: return {0, kGreatestFade};
    case KvoBlur: return {0, 100};
    case KvoExposure: return {Exposure2012Minimum(/*extended=*/false), Exposure2012Maximum(/*extended=*/false)};
    default: break;  // The other sliders are settings.
  }
  const std::optional<Setting> setting = SettingFromId(id);
  if (!setting) return {};
  return {SettingMinimum(*setting), SettingMaximum(*setting), SettingDefault(*setting, DefaultsMode::kRendered)};
}

zv_temp_tint KvoSliders::TempTint(const zv_adjust_params& adjust) const {
  if (adjust.fWhiteBalanceMode == WhiteBalanceMode::kAsShot) return {};
  // Holds only for the white that this object set last. One from elsewhere, such as an auto fix,
  // is converted below.
  if (adjust.fWhiteBalanceMode == WhiteBalanceMode::kCustom && adjust.fCustomWhite == fLastWhite) return fLastTempTint;
  return adjust.WhiteBalanceTempTint(fNegative.AsShotWhiteXYForProfile(adjust.fCameraProfile)).value_or(zv_temp_tint());
}

void KvoSliders::SetTempTint(zv_adjust_params& adjust, zv_temp_tint sliders) {
  // Both sliders at zero mean the white as shot, so no custom white is stored for it.
  if (sliders == zv_temp_tint()) {
    adjust.ClearWhiteBalance();
    adjust.SetWhiteBalanceMode(WhiteBalanceMode::kAsShot);
    return;
  }
  const dng_xy_coord asShot = fNegative.AsShotWhiteXYForProfile(adjust.fCameraProfile);
  fLastTempTint = sliders;
  fLastWhite = WhiteBalanceXYFromTempTint(sliders, WhiteBalanceScale::kRelative, asShot);
  adjust.SetCustomWhiteBalance(fLastWhite);
}

double KvoSliders::GetParamValue(const zv_adjust_params& adjust, int32_t id) const {
  switch (id) {
    case KvoTint: return TempTint(adjust).fTint;
    case KvoTemperature: return TempTint(adjust).fTemperature;
    case KvoFade: return FadeOf(adjust);
    case KvoBlur: return adjust.fFullBlur.RadiusFraction() * 100;
    default: break;
  }
  const std::optional<Setting> setting = SettingFromId(id);
  return setting ? adjust[*setting] : 0;
}

bool KvoSliders::SetParamValue(zv_adjust_params& adjust, int32_t id, double value) {
  const KvoSliderRange range = SliderRange(id);
  return StoreParamValue(adjust, id, Clamp(value, range.fMinimum, range.fMaximum));
}

bool KvoSliders::StoreParamValue(zv_adjust_params& adjust, int32_t id, double value) {
  const std::optional<Setting> setting = SettingFromId(id);
  // The borrowed ids pass here as well, so each of them must also be the id of a setting.
  if (!setting) return false;
  // Handled before the truncation, so the blur keeps fractions: 12.5 is stored as 0.125.
  if (id == KvoBlur) {
    adjust.fFullBlur.SetRadiusFraction(value / 100);
    return true;
  }

  // Cut towards zero, 12.9 to 12 and -12.9 to -12, so a drag within the same unit changes nothing.
  const auto whole = TruncateTo<int32_t>(value);
  if (whole == GetParamValue(adjust, id)) return false;
  switch (id) {
    // White balance is stored as one white, so moving either slider passes the other's present
    // value along.
    case KvoTint: SetTempTint(adjust, {TempTint(adjust).fTemperature, whole}); break;
    case KvoTemperature: SetTempTint(adjust, {whole, TempTint(adjust).fTint}); break;
    case KvoFade: FadeCurveOf(adjust) = FadeCurve(whole); break;
    // A value set by hand is no longer an automatic one.
    default: adjust[*setting] = whole; adjust.fAutomatic[*setting] = false;
  }
  return true;
}

void KvoSliders::PushForPreview(zv_adjust_params& adjust, const KvoAdjustmentEntry& entry) {
  constexpr double kHueStep = 350;
  constexpr double kSaturationStep = 70;
  // A slider near its end is pushed past it, so that its thumbnail still shows what it does.
  const auto push = [&](int32_t id, double step) { StoreParamValue(adjust, id, GetParamValue(adjust, id) + step); };
  if (entry.fPreviewStep == 0) return;
  // The blur is set to the step, within its range, whatever it was before.
  if (entry.fId == KvoBlur) return void(SetParamValue(adjust, KvoBlur, entry.fPreviewStep));

  push(entry.fId, entry.fPreviewStep);
  // A hue shows only with some saturation, and the balance only with both tints.
  for (const auto& [hue, saturation] : {std::pair(KvoSplitToneShadowHue, KvoSplitToneShadowSaturation),
                                        std::pair(KvoSplitToneHighlightHue, KvoSplitToneHighlightSaturation)}) {
    // For the balance, both hues and both saturations are pushed. For a hue, which has already had
    // its own step, only the saturation beside it is.
    if (entry.fId == KvoSplitToneBalance) push(hue, kHueStep);
    if (entry.fId == KvoSplitToneBalance || entry.fId == hue) push(saturation, kSaturationStep);
  }
}
