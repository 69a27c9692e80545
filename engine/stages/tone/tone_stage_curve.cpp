/*
 * Builds the one-dimensional curves that carry exposure, brightness, contrast, base and user
 * curves, as lists of steps that run in the order they were added. MakeToneStageCurve picks one of
 * two step orders by process version, appends the user curves last and then gives the finished
 * curve a key. Evaluate walks the list and changes encoding between steps. ToneStageMidpointInput
 * runs part of the older order backwards, so a change to AddLegacyCurves or AddDarkening has to be
 * mirrored there.
 */
#include "stages/tone/tone_stage_curve.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/spline.h"
#include "negative/engine_negative.h"
#include "negative/profiles/camera_profile.h"
#include "settings/adjust/adjust_params.h"
#include "settings/adjust/parametric_curve.h"
#include "settings/digests/settings_digest.h"
#include "settings/output/view_options.h"
#include "stages/tone/curves.h"
#include "stages/tone/exposure_params.h"

namespace {

using Space = zv_tone_stage_curve::Space;
using Limit = zv_tone_stage_curve::Limit;
using Curve = std::shared_ptr<const dng_1d_function>;

// Fifty steps of the brightness setting make one stop.
constexpr double kStopsPerBrightnessStep = 0.02;

// Passes through linear light, so each space needs only its own encode and decode. Equal spaces
// return the value untouched, which spares neighbouring steps in one space a lossy round trip.
double Convert(double x, Space from, Space to) {
  if (from == to) return x;
  const double linear = from == Space::kGamma22 ? DecodeGamma22(x) : from == Space::kSRGB ? DecodeSRGB(x) : x;
  return to == Space::kGamma22 ? EncodeGamma22(linear) : to == Space::kSRGB ? EncodeSRGB(linear) : linear;
}

/// For the curves that live as long as the process.
Curve Unowned(const dng_1d_function& curve) { return Curve(Curve(), &curve); }

// Shares ownership of the curve it inverts, because the step list outlives the function that built
// that curve.
class OwningInverse final : public dng_1d_function {
 public:
  explicit OwningInverse(Curve curve) : fCurve(std::move(curve)) {}
  double Evaluate(double x) const override { return fCurve->EvaluateInverse(x); }

 private:
  Curve fCurve;
};

Curve Inverse(Curve curve) { return std::make_shared<OwningInverse>(std::move(curve)); }

Curve SplineOf(const zv_tone_curve_channel& channel) {
  auto spline = std::make_shared<dng_spline_solver>();
  channel.ToSpline(*spline);
  return spline;
}

Curve SplineOf(const dng_point_curve& points) {
  auto spline = std::make_shared<dng_spline_solver>();
  points.Solve(*spline);
  return spline;
}

Curve Brightness(double stops) { return std::make_shared<zv_curve_brightness>(stops); }
Curve Contrast(int32_t steps) { return std::make_shared<zv_curve_contrast>(steps * zv_curve_contrast::kPerStep); }

bool HasRegionAmounts(const zv_parametric_values& v) {
  return v.fShadows != 0 || v.fDarks != 0 || v.fLights != 0 || v.fHighlights != 0;
}

// The point curve runs on what the parametric curve gives, and its result is clamped to 0..1.
// Neutral curves are left out rather than added as identities, so that an untouched setting keeps
// the step list empty and IsIdentity true.
void AddUserCurves(zv_tone_stage_curve& curve, const zv_parametric_values& parametric, const zv_tone_curve& points) {
  if (HasRegionAmounts(parametric)) curve.Add(std::make_shared<zv_curve_parametric>(parametric), Space::kLinear);
  const zv_tone_curve_channel& master = points.fChannels[zv_tone_curve::kMaster];
  if (master.IsValid() && !master.IsNull()) curve.Add(SplineOf(master), Space::kSRGB, Limit::kUnit);
}

/// The first stop of darkening keeps white; the rest is nearly a plain gain.
void AddDarkening(zv_tone_stage_curve& curve, double stops, Space space) {
  // At -2.5 stops this gain is 2^-1.5, about 0.35, and the brightness curve below takes the
  // remaining -1. At -0.4 stops there is no gain, and the brightness curve takes all of it.
  if (stops < -1) curve.Add(std::make_shared<zv_curve_exposure>(std::exp2(stops + 1)), Space::kLinear);
  if (stops < 0) curve.Add(Brightness(std::max(stops, -1.0)), space);
}

// The map works on gamma 2.2 values, so the linear gain of 2^stops is encoded to give its slope.
zv_slope_map ExposureSlope(double stops) { return zv_slope_map(EncodeGamma22(std::exp2(stops))); }

/// The curves that a negative brings along; either may be null.
struct BaseCurves {
  // Both pointers are borrowed. The profile's points are solved into a spline while the curve is
  // built, but the base function stays referenced by the finished curve, which works because
  // BaseToneFunction returns process-wide objects.
  BaseCurves(const zv_negative* negative, const zv_adjust_params& adjust) {
    if (!negative) return;
    if (!negative->BaseToneFunction().IsIdentity()) fBase = &negative->BaseToneFunction();
    const dng_camera_profile* profile = negative->ProfileByID(adjust.fCameraProfile);
    if (profile && profile->ToneCurve().IsValid()) fProfile = &profile->ToneCurve();
  }

  const dng_1d_function* fBase = nullptr;
  const dng_point_curve* fProfile = nullptr;
};

/// A profile's curve takes the place of what the default settings do, so those are undone around it.
void AddLegacyProfileCurve(zv_tone_stage_curve& curve, const dng_point_curve& points) {
  // AddLegacyCurves adds brightness before contrast, so the default contrast is undone first and
  // the default brightness second.
  curve.Add(Inverse(Contrast(SettingDefault(Setting::kContrast, DefaultsMode::kRaw))), Space::kGamma22);
  curve.Add(Brightness(-SettingDefault(Setting::kBrightness, DefaultsMode::kRaw) * kStopsPerBrightnessStep),
            Space::kGamma22);
  curve.Add(SplineOf(points), Space::kLinear, Limit::kUnit);
  const zv_tone_curve defaultPoints = zv_tone_curve::BuiltIn(zv_tone_curve::kMediumContrast);
  // AddUserCurves appends the master point curve after this, in the same space. While that is the
  // built-in medium contrast and no parametric amounts come between, the two cancel and the
  // profile's curve is what remains.
  curve.Add(Inverse(SplineOf(defaultPoints.fChannels[zv_tone_curve::kMaster])), Space::kSRGB);
}

// Brightening comes after the brightness step, as a slope in gamma 2.2, while darkening comes
// before it. At most one of the two applies, depending on the sign of fCurveExposure.
void AddLegacyCurves(zv_tone_stage_curve& curve, const zv_exposure_params& exposure, int32_t contrast,
                     const BaseCurves& base) {
  if (base.fBase) curve.Add(Unowned(*base.fBase), Space::kLinear);
  AddDarkening(curve, exposure.fCurveExposure, Space::kSRGB);
  if (exposure.fBrightness != 0) curve.Add(Brightness(exposure.fBrightness), Space::kGamma22);
  if (exposure.fCurveExposure > 0) {
    curve.Add(std::make_shared<zv_slope_map>(ExposureSlope(exposure.fCurveExposure)), Space::kGamma22);
  }
  if (contrast != 0) curve.Add(Contrast(contrast), Space::kGamma22);
  if (base.fProfile) AddLegacyProfileCurve(curve, *base.fProfile);
}

void AddBaseCurve(zv_tone_stage_curve& curve, const BaseCurves& base) {
  // A base curve of the negative wins over the profile's. With neither, as when there is no
  // negative, the default curve is used, so this adds exactly one step in every case.
  if (!base.fBase && base.fProfile) {
    curve.Add(SplineOf(*base.fProfile), Space::kLinear, Limit::kUnit);
  } else {
    curve.Add(Unowned(base.fBase ? *base.fBase : dng_tone_curve_tvq3_default::Get()), Space::kLinear);
  }
}

}  // namespace

void zv_tone_stage_curve::Add(std::shared_ptr<const dng_1d_function> curve, Space space, Limit limit) {
  fSteps.push_back({std::move(curve), space, limit});
  // A key describes the whole list, so a new step makes it stale. Whoever sets a key has to do so
  // after the last Add.
  fKey.Clear();
}

// Each result stays in its step's space until the next step asks for another one, and the last is
// brought back to linear. With no steps the input comes back unchanged.
double zv_tone_stage_curve::Evaluate(double x) const {
  Space space = Space::kLinear;
  for (const Step& step : fSteps) {
    x = step.fCurve->Evaluate(Convert(x, space, step.fSpace));
    // The limit applies in the step's own space, before any conversion for the next step.
    if (step.fLimit == Limit::kUnit) x = Clamp01(x);
    space = step.fSpace;
  }
  return Convert(x, space, Space::kLinear);
}

zv_tone_stage_curve MakeToneStageCurve(const zv_adjust_params& adjust, const zv_exposure_params& exposure,
                                       const zv_negative* negative, zv_tone_curve_parts parts) {
  const bool is2012 = IsProcessVersion2012OrLater(adjust.fProcessVersion);
  const BaseCurves base(negative, adjust);
  const int32_t contrast = adjust.ValueOrNeutral(is2012 ? Setting::kContrast2012 : Setting::kContrast);
  // Left at 0 when contrast does not use it, so that a different mid-gray target alone does not
  // change the key of an otherwise equal curve.
  const double contrastKey = is2012 && contrast != 0 ? exposure.fGrayStats.MidGrayTarget() : 0;
  const zv_parametric_values parametric = adjust.ParametricValues();

  zv_tone_stage_curve curve;
  if (is2012) {
    AddDarkening(curve, exposure.fCurveExposure, Space::kGamma22);
    if (!parts.fSkipBaseCurve) AddBaseCurve(curve, base);
    if (contrast != 0) curve.Add(std::make_shared<zv_curve_contrast_key>(contrast, contrastKey), Space::kLinear);
  } else {
    AddLegacyCurves(curve, exposure, contrast, base);
  }
  if (!parts.fSkipUserCurves) AddUserCurves(curve, parametric, adjust.ActiveToneCurve());

  // The key is made from the inputs of the curve, not from its steps, so any new input that
  // changes the result has to be added here, or different curves would share one table. A flag is
  // enough for the base curve, because a non-null fBase can only be the one curve that
  // BaseToneFunction gives besides the identity.
  dng_md5_printer key;
  key.ProcessValues(is2012, parts.fSkipBaseCurve, parts.fSkipUserCurves, base.fBase != nullptr);
  key.ProcessValues(exposure.fCurveExposure, exposure.fBrightness, contrast, contrastKey);
  key.Process(&parametric, sizeof parametric);
  AddToneCurveChannelToDigest(key, adjust.ActiveToneCurve().fChannels[zv_tone_curve::kMaster]);
  if (base.fProfile) key.Process(base.fProfile->fCoord.data(), std::span(base.fProfile->fCoord).size_bytes());
  curve.fKey = key.Result();
  return curve;
}

zv_tone_stage_curve MakeOutputToneCurve(const zv_output_adjustments& output) {
  zv_tone_stage_curve curve;
  if (output.fGamma != 0) {
    // A setting of 50 gives 2^-0.5, about 0.71. Settings beyond -100 and 100 are held at 2 and
    // 0.5.
    curve.Add(std::make_shared<dng_function_GammaEncode>(std::exp2(-Clamp(output.fGamma * 0.01, -1, 1))),
              Space::kLinear);
  }
  if (output.fContrast != 0) curve.Add(Contrast(output.fContrast), Space::kGamma22);
  AddUserCurves(curve, output.fParametric, output.fCurve);
  // The key stays null, as Add leaves it, so these tables are not shared.
  return curve;
}

// Starts from 0.5 in gamma 2.2 and inverts the steps of AddLegacyCurves from last to first,
// leaving out contrast and the profile's curve. At -2 stops it undoes brightness, then the -1 stop
// curve in sRGB, then the gain of 0.5, and last the base function.
double ToneStageMidpointInput(const zv_exposure_params& exposure, const zv_negative* negative) {
  const double stops = exposure.fCurveExposure;
  double x = 0.5;
  if (stops > 0) x = ExposureSlope(stops).EvaluateInverse(x);
  x = DecodeGamma22(zv_curve_brightness(exposure.fBrightness).EvaluateInverse(x));
  if (stops < 0) x = DecodeSRGB(zv_curve_brightness(std::max(stops, -1.0)).EvaluateInverse(EncodeSRGB(x)));
  if (stops < -1) x = zv_curve_exposure(std::exp2(stops + 1)).EvaluateInverse(x);
  return negative ? negative->BaseToneFunction().EvaluateInverse(x) : x;
}

const dng_1d_function& zv_negative::BaseToneFunction() const {
  if (IsOutputReferred()) return dng_tone_curve_tvq3_default::Get();
  return dng_1d_identity::Get();
}
