#include "stages/noise/noise_curves.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "foundation/core/scalar.h"
#include "geometry/lens/sensor_geometry.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"
#include "stages/noise/noise_table.h"

namespace {

constexpr uint32_t kBaseISO = 100;
constexpr double kTypicalCameraBaselineNoise = 0.8;
constexpr double kTypicalPhoneBaselineNoise = 1.0;
constexpr double kFinishedPictureRow[] = {kBaseISO, 2.0, 1000.0};

constexpr std::string_view kPhoneMakes[] = {"Apple",   "bq",        "Google",   "HTC",     "HUAWEI",
                                            "LG",      "Microsoft", "motorola", "Nokia",   "nubia",
                                            "OnePlus", "1PLUS",     "OPPO",     "samsung", "Xiaomi"};

// A missing speed counts as ISO 100, so the result is then a guess and not a sign of an unknown
// speed.
uint32_t StatedISO(const zv_negative& negative) {
  return negative.HasISOSpeedRating() ? negative.ISOSpeedRating() : kBaseISO;
}

/// Some phones write profiles that no sensor could have.
bool IsPlausible(const dng_noise_profile& profile) {
  constexpr double kMaxScale = 0.01;
  constexpr double kMaxOffset = 0.0001;
  for (uint32_t plane = 0; plane < profile.NumFunctions(); ++plane) {
    const dng_noise_function& function = profile.NoiseFunction(plane);
    if (function.Scale() > kMaxScale || function.Offset() > kMaxOffset) return false;
  }
  return profile.IsValid();
}

/// The makers of phones also make cameras, which have larger sensors.
bool IsFromPhone(const zv_negative& negative) {
  constexpr double kMaxCameraCropFactor = 5;
  const auto isMake = [&](std::string_view make) { return negative.CameraMake().StartsWith(make); };
  if (negative.Source() != SourceKind::kDNG || std::ranges::none_of(kPhoneMakes, isMake)) return false;

  const auto sensor = MakeSensorGeometryForNegative(negative);
  // A crop factor that can't be found becomes 0 and counts as a phone. With a known sensor, 7
  // means a phone and 1.5 a camera.
  const double cropFactor = sensor ? sensor->fCropFactor : 0;
  return cropFactor <= 0 || cropFactor > kMaxCameraCropFactor;
}

dng_noise_profile TypicalProfile(const zv_negative& negative, std::string_view model, double baselineNoise) {
  return GetBuiltinNoiseProfile(model, negative.NoiseScaleInfo(),
                                zv_noise_utils::GetRelativeStatedISO(negative, baselineNoise));
}

// Compares the planes by the mean of their deviations at black and at white; on a tie the earlier
// plane stays. The profile must have at least one function.
dng_noise_function NoisiestFunction(const dng_noise_profile& profile) {
  dng_noise_function noisiest = profile.NoiseFunction(0);
  for (uint32_t plane = 1; plane < profile.NumFunctions(); ++plane) {
    const dng_noise_function& function = profile.NoiseFunction(plane);
    if (zv_flatten_raw_noise_curve(function).Norm() > zv_flatten_raw_noise_curve(noisiest).Norm()) noisiest = function;
  }
  return noisiest;
}

}  // namespace

zv_flatten_raw_noise_curve::zv_flatten_raw_noise_curve(const dng_noise_function& noise, double inputOffset,
                                                       double outputOffset)
    : fNoise(noise),
      fBase(2 * noise.Evaluate(0) / noise.Scale()),
      fNorm((noise.Evaluate(0) + noise.Evaluate(1)) / 2),
      fInput(inputOffset),
      fOutput(outputOffset) {}

double zv_flatten_raw_noise_curve::Evaluate(double x) const {
  const double signal = fInput.InputMap<double>()(x);
  // The curve is worked out on the magnitude and the sign put back afterwards, which mirrors it
  // below black. With the numbers above, a signal of 0.25 becomes 0.32.
  const double flat = Clamp01((2 * fNoise.Evaluate(std::abs(signal)) / fNoise.Scale() - fBase) * fNorm);
  return Clamp01(fOutput.OutputMap<double>()(std::copysign(flat, signal)));
}

double zv_flatten_raw_noise_curve::EvaluateInverse(double y) const {
  const double flat = fOutput.InputMap<double>()(y);
  // Solves Evaluate's steps backwards: 0.5 / 0.015 + 66.7 = 100, times 0.0003 / 2 is a deviation
  // of 0.015, and (0.000225 - 0.0001) / 0.0003 gives a signal of 0.42.
  const double deviation = (std::abs(flat) / fNorm + fBase) * fNoise.Scale() / 2;
  const double signal = Clamp01((Square(deviation) - fNoise.Offset()) / fNoise.Scale());
  return Clamp01(fInput.OutputMap<double>()(std::copysign(signal, flat)));
}

// Stabilize reads the two sigmas and fNorm reads fBase, so the members must stay declared in this
// order.
zv_flatten_noise_curve::zv_flatten_noise_curve(double sigmaConstant, double sigmaSqrt)
    : fSigmaConstant(sigmaConstant), fSigmaSqrt(sigmaSqrt), fBase(Stabilize(0)), fNorm(1 / (Stabilize(1) - fBase)) {}

// The integral of 1 / (sigmaConstant + sigmaSqrt * sqrt(x)). Without a square root term it is a
// plain division, as the general form would divide by zero. Without a constant the logarithm is
// left out, since at x = 0 it would be infinite.
double zv_flatten_noise_curve::Stabilize(double x) const {
  if (fSigmaSqrt <= 0) return fSigmaConstant > 0 ? x / fSigmaConstant : x;
  const double shot = fSigmaSqrt * std::sqrt(x);
  const double read = fSigmaConstant > 0 ? fSigmaConstant * std::log(shot + fSigmaConstant) : 0;
  return 2 * (shot - read) / Square(fSigmaSqrt);
}

double zv_high_pass_threshold_function::Evaluate(double x) const {
  // With a coefficient of -100, a difference stored as 0.6 gives 1 - exp(-1) = 0.63, and 0.5 gives
  // 0.
  return Clamp01(1 - std::exp(fCoefficient * Square(x - 0.5)));
}

bool HasSensorNoise(const zv_negative& negative) { return negative.IsRawOrHEIF() && negative.IsSceneReferred(); }

zv_raw_noise MakeRawNoiseCurve(const zv_negative& negative, double noiseScale, double inputOffset,
                               double outputOffset) {
  const bool isRaw = HasSensorNoise(negative);
  dng_noise_profile profile;
  if (!isRaw) {
    profile = MakeNoiseProfileFromTable(BuildNoiseTable1(kFinishedPictureRow), kBaseISO);
  } else if (negative.NoiseProfile().IsValidForNegative(negative)) {
    profile = negative.NoiseProfile();
  }

  const bool needsPhoneProfile = !IsPlausible(profile) && IsFromPhone(negative);
  if (needsPhoneProfile) profile = TypicalProfile(negative, kTypicalPhoneModel, kTypicalPhoneBaselineNoise);
  const bool needsCameraProfile = !profile.IsValid();
  if (needsCameraProfile) profile = TypicalProfile(negative, kTypicalCameraModel, kTypicalCameraBaselineNoise);

  // A gain g multiplies the variance by g squared, but the level it is measured against has grown
  // by g too, so the scale takes only g.
  profile = ScaleNoiseProfile(profile, noiseScale, Square(noiseScale));
  return {.fProfile = profile,
          .fCurve = zv_flatten_raw_noise_curve(NoisiestFunction(profile), inputOffset, outputOffset),
          .fBuiltinUsed = needsPhoneProfile || needsCameraProfile,
          .fProfileUsed = isRaw};
}

// Leaves the negative untouched when it returns false. Unlike MakeRawNoiseCurve it looks up the
// stated speed directly, without weighing in the baseline noise.
bool InstallBuiltinNoiseProfile(zv_negative& negative) {
  if (!negative.IsSceneReferred()) return false;
  const dng_noise_profile profile =
      GetBuiltinNoiseProfile(negative.ModelName(), negative.NoiseScaleInfo(), StatedISO(negative));
  if (!profile.IsValidForNegative(negative)) return false;
  negative.SetNoiseProfile(profile);
  return true;
}

uint32_t zv_noise_utils::GetRelativeStatedISO(const zv_negative& negative, double refBaselineNoise) {
  Require(refBaselineNoise > 0, "Bad refBaselineNoise in zv_noise_utils::GetRelativeStatedISO");
  // A baseline noise of 1.6 against a reference of 0.8 makes ISO 400 count as 800.
  return RoundTo<uint32_t>(negative.BaselineNoise() / refBaselineNoise * StatedISO(negative));
}
