// From the tone settings of the first two process versions to those of 2012.

#include <algorithm>
#include <initializer_list>

#include "foundation/core/scalar.h"
#include "foundation/math/spline.h"
#include "settings/adjust/adjust_params.h"

using enum Setting;

namespace {

using Knots = std::initializer_list<std::pair<double, double>>;

double Interpolate(Knots knots, int32_t x) {
  dng_piecewise_linear line;
  for (const auto& [knotX, knotY] : knots) line.Add(knotX, knotY);
  return line.Evaluate(x);
}

// An unset value lies below every minimum and so yields nothing. The converters then leave the
// matching 2012 setting as it was.
std::optional<int32_t> ValueInRange(const zv_adjust_params& adjust, Setting id) {
  return IsSettingInRange(id, adjust[id]) ? std::optional(adjust[id]) : std::nullopt;
}

/// Three of the older sliders brightened the picture.
void ConvertExposure(zv_adjust_params& adjust, bool sceneReferred) {
  const auto exposure = ValueInRange(adjust, kExposure);
  const auto fillLight = ValueInRange(adjust, kFillLight);
  const auto brightness = ValueInRange(adjust, kBrightness);
  if (!exposure && !fillLight && !brightness) return;

  // Sums in stops: exposure 50, fill light 25 and brightness 50 give 0.5 + 0.5 + 1, less 1 if
  // scene-referred, so 1 stop, stored as 100. Brightness 50 is thus neutral for scene-referred
  // pictures, and 0 for the others.
  double stops = exposure.value_or(0) / 100.0;
  if (fillLight) stops += Interpolate({{0, 0}, {25, 0.5}, {50, 0.75}, {100, 1}}, *fillLight);
  if (brightness) stops += *brightness / 50.0 - (sceneReferred ? 1 : 0);
  adjust[kExposure2012] =
      Clamp(RoundTo<int32_t>(100 * stops), SettingMinimum(kExposure2012), SettingMaximum(kExposure2012));
}

void ConvertToneSliders(zv_adjust_params& adjust, bool sceneReferred) {
  if (const auto recovery = ValueInRange(adjust, kHighlightRecovery)) adjust[kWhites2012] = -*recovery;
  if (const auto fillLight = ValueInRange(adjust, kFillLight)) {
    // Integer division drops the half: fill light 25 gives highlights -12 and shadows 12.
    adjust[kHighlights2012] = -(*fillLight / 2);
    adjust[kShadows2012] = *fillLight / 2;
  }
  if (const auto shadows = ValueInRange(adjust, kShadows)) {
    // Blacks come out as 0 from shadows 5 in a scene-referred picture, but from shadows 0 in a
    // rendered one.
    adjust[kBlacks2012] = RoundTo<int32_t>(sceneReferred ? Interpolate({{0, 25}, {5, 0}, {100, -25}}, *shadows)
                                                         : Interpolate({{0, 0}, {5, -10}, {100, -25}}, *shadows));
  }
  if (const auto contrast = ValueInRange(adjust, kContrast)) {
    // For scene-referred pictures contrast 25 is the neutral point and becomes 0.
    adjust[kContrast2012] =
        sceneReferred ? RoundTo<int32_t>(Interpolate({{-50, -100}, {25, 0}, {100, 100}}, *contrast)) : *contrast;
  }
  // The minimum halves positive clarity and keeps negative clarity whole: 40 becomes 20, -40 stays
  // -40.
  if (const auto clarity = ValueInRange(adjust, kClarity)) adjust[kClarity2012] = std::min(*clarity, *clarity / 2);
}

/// The medium contrast that was the default curve of raw pictures is now part of their rendering, so it is taken out.
zv_tone_curve WithoutMediumContrast(const zv_tone_curve& curve) {
  const zv_tone_curve medium = zv_tone_curve::BuiltIn(zv_tone_curve::kMediumContrast);
  zv_tone_curve result;
  // An exact match returns the plain two-point identity, which sampling would replace with sixteen
  // points.
  if (curve == medium) return result;

  dng_spline_solver wanted, builtIn;
  curve.ChannelToCurve(wanted, zv_tone_curve::kMaster);
  medium.ChannelToCurve(builtIn, zv_tone_curve::kMaster);

  using Channel = zv_tone_curve_channel;
  Channel& master = result.fChannels[zv_tone_curve::kMaster];
  // The identity's two points must go first, or the samples would follow input 255 and the channel
  // would be invalid.
  master.Clear();
  for (uint32_t i = 0; i < Channel::kMaxPoints; ++i) {
    // Sixteen samples fill the channel exactly, with inputs 17 apart from 0 to 255.
    const double x = i / (Channel::kMaxPoints - 1.0);
    // Finds the value that the medium curve turns into the wanted output, so that applying the
    // medium curve afterwards restores the original result. A wanted output of 22 becomes 32,
    // since the medium curve maps 32 to 22.
    const double y = Clamp01(builtIn.EvaluateInverse(Clamp01(wanted.Evaluate(x))));
    master.Add(RoundTo<int32_t>(Channel::kMaxValue * x), RoundTo<int32_t>(Channel::kMaxValue * y));
  }
  return result;
}

void ConvertCorrection(zv_local_correction& correction) {
  using Local = LocalValue;
  const auto value = [&](Local slot) { return correction.IsSet(slot) ? correction.Value(slot) : 0; };
  // The run starts at the 2012 exposure slot, so it has to be zeroed before that slot is assigned
  // below.
  for (const Local slot : zv_enum_run<Local>{Local::kExposure2012, Local::kTint}) correction.SetValue(slot, 0);
  // Both older sliders share one slot now, and their sum is cut at the limits: 0.7 and 0.6 give 1.
  correction.SetValue(Local::kExposure2012, Clamp(value(Local::kBrightness) + value(Local::kExposure), -1, 1));
  correction.SetValue(Local::kClarity2012, value(Local::kClarity));
  correction.SetValue(Local::kContrast2012, value(Local::kContrast));
}

// Only positive clarity counts, in keeping with the conversion, which carries negative clarity
// over unchanged.
bool UsesOlderToneSettings(const zv_adjust_params& adjust) {
  constexpr Setting kSliders[] = {kExposure, kHighlightRecovery, kFillLight, kShadows, kBrightness, kContrast};
  const zv_local_corrections& local = adjust.fLocalCorrections;
  return std::ranges::any_of(kSliders, [&](Setting id) { return adjust[id] != 0; }) || adjust[kClarity] > 0 ||
         local.UsesValue(LocalValue::kExposure) || local.UsesValue(LocalValue::kBrightness) ||
         local.UsesValue(LocalValue::kClarity);
}

}  // namespace

void zv_adjust_params::ConvertTo2012Settings(bool sceneReferred) {
  ConvertExposure(*this, sceneReferred);
  ConvertToneSliders(*this, sceneReferred);
  // Without a valid older curve, the 2012 curve already in the record is kept.
  if (fToneCurve.IsValid()) fToneCurve2012 = sceneReferred ? WithoutMediumContrast(fToneCurve) : fToneCurve;
  for (const CorrectionKind kind : kAllCorrectionKinds) {
    for (zv_local_correction& correction : fLocalCorrections.List(kind).fCorrections) ConvertCorrection(correction);
  }
}

void zv_adjust_params::UpgradeTo2012(bool sceneReferred) {
  // The stored version decides whether to convert, so it may be overwritten only afterwards.
  if (MakeSupportedVersion(fProcessVersion) < zv_process_version::k2012) ConvertTo2012Settings(sceneReferred);
  fProcessVersion = zv_process_version::k2012;
}

void zv_adjust_params::UpgradeProcessVersion(bool sceneReferred) {
  const zv_process_version target = CurrentProcessVersion();
  if (target == zv_process_version::kUnset) return;
  const zv_process_version supported = MakeSupportedVersion(target);
  if (supported >= zv_process_version::k2012) UpgradeTo2012(sceneReferred);
  // The step through 2012 has left its own version behind, so the final one is set last. A target
  // that is supported as 2017 keeps its own number; any other is stored as the version that
  // supports it.
  fProcessVersion = supported == zv_process_version::k2017 ? target : supported;
}

bool zv_adjust_params::CanUpgradeSilently(bool sceneReferred) const {
  if (!IsKnownProcessVersion(fProcessVersion)) return false;
  if (fProcessVersion == CurrentProcessVersion() || fProcessVersion == zv_process_version::k2017) return true;
  // Zero sliders convert to zero in a rendered picture, but not in a scene-referred one, where
  // shadows 0 would become blacks 25. Scene-referred records older than 2012 are therefore always
  // refused.
  if (fProcessVersion < zv_process_version::k2012 && (sceneReferred || UsesOlderToneSettings(*this))) return false;
  return !fLocalCorrections.HasEffect() && !fLocalCorrections.HasRangeMask();
}
