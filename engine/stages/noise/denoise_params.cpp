/*
 * Turns the noise sliders, the negative's noise curve and the scales of the render into the
 * thresholds, radii, matrices and bell curve factors of a noise filter. The constructor decides
 * what is wanted, builds the noise curves, may stop where the noise would not show, then sets the
 * numbers for colour and last those for luminance. Its helpers read members that earlier steps
 * have set, so the order of the calls matters. The fingerprint condenses settings and derived
 * numbers into one digest.
 */
#include "stages/noise/denoise_params.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

#include "foundation/color/gamma.h"
#include "foundation/core/scalar.h"
#include "negative/engine_negative.h"
#include "render/context/level_geometry.h"
#include "render/resample/gaussian_taps.h"
#include "settings/params.h"
#include "stages/camera/camera_to_rgb.h"

namespace {

constexpr double kMaxLevel = 65535;

enum Plane { kY, kCr, kCb };

const dng_vector_3 kProPhotoLumaWeights(0.29, 0.71, 0);

double Fraction(const zv_params& params, Setting id) { return Clamp01(params[id] * 0.01); }

/// A slider's two halves, each as 0..1.
double LowerHalf(double fraction) { return Clamp01(2 * fraction); }
double UpperHalf(double fraction) { return Clamp01(2 * fraction - 1); }

/// The factor of the squared distance in a bell curve's exponent. It stays finite where the width is 0.
double BellCoefficient(double width) { return -1 / Square(std::max(width, 1e-9)); }

// The weights are scaled to sum to 1, so a grey pixel has a Y equal to its red and blue, and its
// Cr and Cb are 0. The diagonal matrix limits both to -0.5..0.5: with a red weight of 0.299, pure
// red gives (0.299 - 1) * 0.5 / (0.299 - 1) = 0.5.
zv_denoise_params::YCCMatrices YCCMatricesFor(const dng_vector& lumaWeights, double blend) {
  dng_vector_3 w;
  for (uint32_t k = 0; k < 3; ++k) w[k] = Lerp(kProPhotoLumaWeights[k], lumaWeights[k], blend);
  w.Scale(1 / (w[0] + w[1] + w[2]));
  const dng_matrix forward = dng_matrix_3by3(1, 0.5 / (w[0] - 1), 0.5 / (w[2] - 1)) *
                             dng_matrix_3by3(w[0], w[1], w[2], w[0] - 1, w[1], w[2], w[0], w[1], w[2] - 1);
  return {forward, Invert(forward)};
}

/// How much the matrix amplifies the sensor's noise in each of Y, Cr and Cb; the least is 1.
dng_vector RelativePlaneNoise(const dng_matrix& cameraToYCC) {
  const auto length = [&](Plane plane) {
    double sum = 0;
    for (uint32_t channel = 0; channel < cameraToYCC.Cols(); ++channel) sum += Square(cameraToYCC[plane][channel]);
    return std::sqrt(sum);
  };
  // Y takes the geometric mean of the two colour planes, not the length of its own row. Lengths of
  // 0.9 and 0.4 give it 0.6; divided by the least, the planes get 1.5, 2.25 and 1.
  const dng_vector_3 noise(std::sqrt(length(kCr) * length(kCb)), length(kCr), length(kCb));
  return noise.MinEntry() > 0 ? (1 / noise.MinEntry()) * noise : dng_vector_3(1, 1, 1);
}

/// In pixels of the camera's picture.
double ColorRadiusFor(const zv_negative& negative, const dng_vector& planeNoise) {
  constexpr double kFinishedPictureRadius = 12;
  constexpr double kNoisyRadius = 24;
  constexpr std::string_view kModelsWithCoarseNoise[] = {"LEICA S (Typ 006)", "LEICA S (Typ 007)", "LEICA S3",
                                                         "LEICA M10"};
  if (!HasSensorNoise(negative)) return kFinishedPictureRadius;

  dng_piecewise_linear radiusByNoise;
  radiusByNoise.Add(200, 6);
  radiusByNoise.Add(2000, kNoisyRadius);
  radiusByNoise.Add(10000, 36);
  // A gain of 1 and offsets of 0 keep the radius independent of the gain that the render has
  // applied. A noise of 1100 levels lies halfway between the first two points and gives 15 pixels.
  const double noise = MakeRawNoiseCurve(negative, 1, 0, 0).fCurve.Norm() * planeNoise.MaxEntry() * kMaxLevel;
  const double radius = radiusByNoise.Evaluate(noise);
  const auto isModel = [&](std::string_view name) { return negative.ModelName().Matches(name); };
  return std::ranges::any_of(kModelsWithCoarseNoise, isModel) ? std::max(radius, kNoisyRadius) : radius;
}

/// The slider halves the radius at one end and doubles it at the other, within limits.
double WithSmoothness(double radius, double smoothness) {
  // Both branches meet at the plain radius for 0.5. A radius of 12 runs from 6 to 24, while the
  // limits hold one of 36 to 6 and 48.
  if (smoothness < 0.5) return Lerp(Clamp(radius / 2, 1.5, 6), radius, LowerHalf(smoothness));
  return Lerp(radius, Clamp(2 * radius, 24, 48), UpperHalf(smoothness));
}

/// In 16-bit levels, at full size.
double LuminanceThreshold(bool isRaw, double deviation, double detail) {
  // The factor goes from 2 through 1 to 0.5 as detail goes from 0 through 0.5 to 1. Other pictures
  // get fixed levels at these points: 4000, 1000 and 250.
  if (isRaw) return deviation * kMaxLevel * (2 - LowerHalf(detail) - 0.5 * UpperHalf(detail));
  return 4000 - 3000 * LowerHalf(detail) - 750 * UpperHalf(detail);
}

bool IsFast(RenderQuality quality, bool isFullSize) {
  if (quality == RenderQuality::kAutomatic) return !isFullSize;
  return quality == RenderQuality::kFastAdaptive || quality == RenderQuality::kFast;
}

double RawScaleOf(const zv_negative& negative) {
  // The root turns a ratio of areas into one of lengths: 6 million pixels left of 24 million give
  // 0.5.
  const double original =
      negative.OriginalDefaultCropSizeH().As_real64() * negative.OriginalDefaultCropSizeV().As_real64();
  return original > 0 ? std::min(1.0, std::sqrt(double(negative.LevelBounds(0).PixelCount()) / original)) : 1;
}

}  // namespace

zv_denoise_params::zv_denoise_params(zv_host& host, const zv_negative& negative, const zv_params& params,
                                     const zv_level_geometry& geometry, double noiseScale, double inputOffset,
                                     double outputOffset)
    : fLuminanceAmount(Fraction(params, Setting::kLuminanceSmoothing)),
      fColorAmount(negative.IsColor() ? Fraction(params, Setting::kColorNoiseReduction) : 0),
      fLevelBounds(negative.LevelBounds(0)),
      fOutputScale(std::min(1.0, geometry.ResampleScale())),
      fRawScale(RawScaleOf(negative)),
      fLevelScale(std::min(1.0, geometry.SourceScale())),
      fRenderMode(params.fView.fQualityLevel),
      fFullQuality(!IsFast(fRenderMode, geometry.fFullSize)),
      fNoiseScale(noiseScale),
      fGrayPreview(params.fView.HasGrayscalePreview()),
      fInputOffset(inputOffset),
      fOutputOffset(outputOffset),
      fUsesLocalNoise(params.LocalCorrections().UsesValue(LocalValue::kLuminanceNoise)),
      fLocalNoiseDigest(
          params.LocalCorrections().Digest(LocalValue::kLuminanceNoise, params.fView.fOverlay.fSelection)) {
  // Local corrections can ask for smoothing where the slider is at 0, and the grey preview wants
  // both kinds whatever the sliders say. The early return leaves both reduce flags false and the
  // curves empty.
  const bool wantsLuminance = fLuminanceAmount > 0 || fUsesLocalNoise || fGrayPreview;
  const bool wantsColor = fColorAmount > 0 || fGrayPreview;
  if (!(wantsLuminance || wantsColor) || fRenderMode == RenderQuality::kNoNoiseReduction) return;

  constexpr double kLeastOffsetPerScale = 1.0 / 3968;
  const zv_raw_noise noise = MakeRawNoiseCurve(negative, noiseScale, inputOffset, outputOffset);
  fNoiseProfile = noise.fProfile;
  fNoiseFunction = noise.fCurve.Noise();
  fFlattenCurve = noise.fCurve;
  // The curve's slope at black grows without limit as the offset nears 0, so the offset gets a
  // floor in proportion to the scale: a scale of 0.001 allows no less than about 2.5e-7.
  const double flooredOffset = std::max(fNoiseFunction.Offset(), fNoiseFunction.Scale() * kLeastOffsetPerScale);
  fFlattenCurveFloored.emplace(dng_noise_function(fNoiseFunction.Scale(), flooredOffset), inputOffset, outputOffset);

  const bool isRaw = HasSensorNoise(negative);
  // The test needs fFlattenCurve from above. If it ends the setup here, the curves exist but both
  // reduce flags stay false.
  if (isRaw && IsTooFaintToShow(geometry.fFullSize)) return;
  fReduceLuminance = wantsLuminance;
  fReduceColor = wantsColor;

  const YCCMatrices ycc = isRaw && negative.ColorChannels() == 3
                              ? MakeOptimizedYCCMatrix(host, negative, params, fLumaWeightBlend)
                              : MakeDefaultYCCMatrix(fLumaWeightBlend);
  fToYCC = ycc.fForward;
  fFromYCC = ycc.fInverse;
  const dng_vector planeNoise =
      negative.IsColor() ? RelativePlaneNoise(fToYCC * CameraToProPhotoMatrix(host, negative, params.fAdjust))
                         : dng_vector_3(1, 1, 1);

  constexpr double kFinishedPictureColorRange = 2500 / kMaxLevel / std::numbers::sqrt2;
  // The thresholds follow the root of the scale: a grid at a quarter of the camera picture's size
  // halves them.
  const double attenuation = std::sqrt(fLevelScale * fRawScale);
  const double colorDetail = Fraction(params, Setting::kColorNoiseReductionDetail);
  fColorDetail = dng_function_GammaEncode_sRGB::Get().EvaluateInverse(colorDetail);
  SetColorRadius(
      WithSmoothness(ColorRadiusFor(negative, planeNoise), Fraction(params, Setting::kColorNoiseReductionSmoothness)));
  // A grey preview gets here even with the colour slider at 0. The threshold is then 0, and the
  // least width in BellCoefficient keeps the factors finite.
  SetColorRange(fColorAmount * attenuation * (isRaw ? 2 * noise.fCurve.Norm() : kFinishedPictureColorRange),
                planeNoise);
  if (!geometry.fFullSize || fFullQuality) SetSpeckleRemoval(colorDetail, planeNoise);

  if (!fReduceLuminance) return;
  // Under kFastAdaptive a full-size render still filters luminance the slow way, although
  // fFullQuality is false for it.
  fFastLuminance =
      fRenderMode == RenderQuality::kFastAdaptive ? !geometry.fFullSize : IsFast(fRenderMode, geometry.fFullSize);
  const double detail = Fraction(params, Setting::kLuminanceNoiseReductionDetail);
  SetLuminanceLevels(attenuation * LuminanceThreshold(isRaw, noise.fCurve.Norm(), detail),
                     Fraction(params, Setting::kLuminanceNoiseReductionContrast));
}

// Compares the noise that is left after all three scales with 150 levels. A norm of 0.004 is 262
// levels; at half the output size 131 remain, and the reduction is dropped.
bool zv_denoise_params::IsTooFaintToShow(bool isFullSize) const {
  constexpr double kLeastVisibleNoise = 150 / kMaxLevel;
  const bool isAdaptive = fRenderMode == RenderQuality::kFastAdaptive || fRenderMode == RenderQuality::kFullAdaptive ||
                          (fRenderMode == RenderQuality::kAutomatic && !isFullSize);
  return isAdaptive && !fGrayPreview &&
         fFlattenCurve->Norm() * fOutputScale * fRawScale * fLevelScale < kLeastVisibleNoise;
}

void zv_denoise_params::SetColorRadius(double fullSizeRadius) {
  // A radius of 24 on a grid of half size becomes 24 * 0.5 * 0.5 = 6, which gives a spatial factor
  // of -1 / 144 and room for 25 taps. Only the kernel's radius is kept, not its taps.
  fColorRadius = fullSizeRadius * 0.5 * fRawScale * fLevelScale;
  fSpatialCoef = BellCoefficient(2 * fColorRadius);
  std::vector<int16_t> taps(std::max(1u, RoundTo<uint32_t>(4 * fColorRadius)) + 1);
  fColorKernelRadius = BuildGaussianKernel16(taps, fColorRadius);
}

void zv_denoise_params::SetColorRange(double threshold, const dng_vector& planeNoise) {
  fColorThreshold = threshold;
  fRangeCoefY = BellCoefficient(threshold * planeNoise[kY]);
  fRangeCoefCr = BellCoefficient(threshold * planeNoise[kCr]);
  fRangeCoefCb = BellCoefficient(threshold * planeNoise[kCb]);
}

void zv_denoise_params::SetSpeckleRemoval(double detail, const dng_vector& planeNoise) {
  // The median serves up to a detail of 0.5; at 0.75 the rank is 640.
  fRankLevel = RoundTo<int32_t>(Lerp(1024.0, 256, UpperHalf(detail)));
  const double threshold = fFlattenCurve->Norm() * 0.5 * kMaxLevel * (1.25 - detail);
  fHighPassThresholdCr = threshold * planeNoise[kCr];
  fHighPassThresholdCb = threshold * planeNoise[kCb];
  fHighPassCoefCr = BellCoefficient(fHighPassThresholdCr);
  fHighPassCoefCb = BellCoefficient(fHighPassThresholdCb);
}

void zv_denoise_params::SetLuminanceLevels(double threshold, double contrast) {
  constexpr double kNoiseLeft[] = {1, 0.43, 0.21, 0.12};
  constexpr double kCoarseness[] = {0, 0.33, 0.66, 1};
  // The two pieces meet at an amount of 0.25, which gives 0.5. An amount of 0.4 gives 0.6, and 1
  // gives 1.
  const double finest = fLuminanceAmount <= 0.25 ? 2 * fLuminanceAmount : 0.5 + (fLuminanceAmount - 0.25) / 1.5;
  for (size_t level = 0; level < fLumSmoothing.size(); ++level) {
    const double noise = threshold * kNoiseLeft[level];
    fLumWeakEdge[level] = float(4 * noise);
    fLumStrongEdge[level] = float(4 * noise * 1.414);
    fLumRangeCoef[level] = float(BellCoefficient(5 * noise));
    // The finest level follows the amount alone and the coarsest the contrast alone. With 0.6 and
    // a contrast of 0.2, the levels get about 0.6, 0.67, 0.73 and 0.8.
    fLumSmoothing[level] = float(Lerp(finest, 1 - contrast, kCoarseness[level]));
  }
}

zv_denoise_params::YCCMatrices zv_denoise_params::MakeDefaultYCCMatrix(double blend) {
  return YCCMatricesFor(dng_vector_3(0.299, 0.587, 0.114), blend);
}

zv_denoise_params::YCCMatrices zv_denoise_params::MakeOptimizedYCCMatrix(zv_host& host, const zv_negative& negative,
                                                                         const zv_params& params, double blend) {
  constexpr double kLeastWeight = 0.01;
  Require(negative.ColorChannels() >= 3,
          "zv_denoise_params::MakeOptimizedYCCMatrix () requires negative with >= 3 color channels.");
  if (negative.ColorChannels() > 3) return MakeDefaultYCCMatrix(blend);
  try {
    // The luminance with the least noise weighs the camera's channels as its mosaic does.
    const dng_matrix toCamera = Invert(CameraToProPhotoMatrix(host, negative, params.fAdjust));
    // The transposed matrix carries weights of camera channels over to RGB, where they can come
    // out negative. The floor keeps their sum above 0, which the scaling in YCCMatricesFor divides
    // by.
    dng_vector weights = Transpose(toCamera) * dng_vector_3(0.25, 0.5, 0.25);
    for (double& weight : weights) weight = std::max(weight, kLeastWeight);
    return YCCMatricesFor(weights, blend);
  } catch (const dng_exception&) {
    return MakeDefaultYCCMatrix(blend);
  }
}

dng_fingerprint zv_denoise_params::Fingerprint() const {
  dng_md5_printer printer;
  printer.ProcessValues(fLuminanceAmount, fColorAmount, fLumaWeightBlend, fLevelBounds.t, fLevelBounds.l,
                        fLevelBounds.b, fLevelBounds.r, fOutputScale, fRawScale, fLevelScale, fRenderMode, fFullQuality,
                        fNoiseScale, fColorDetail, fColorRadius);
  // Each pointer is to a whole array, so the size covers all four floats, which enter as raw
  // bytes.
  for (const PerLevel* values : {&fLumStrongEdge, &fLumWeakEdge, &fLumRangeCoef, &fLumSmoothing})
    printer.Process(values->data(), sizeof *values);
  printer.Process(fLocalNoiseDigest);
  return printer.Result();
}
