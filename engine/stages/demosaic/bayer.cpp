/*
 * Builds and runs the pipeline that turns a one-plane Bayer mosaic into a three-colour picture.
 * The mosaic is white balanced and log encoded, then cleaned of hot pixels and of differences
 * between its two greens, and only then interpolated; at the end the encoding and the gains are
 * undone. The camera model, the exposure time and the measured noise decide which repairs take
 * part. The same black level, gains and encoding have to be used on the way in and on the way out.
 */
#include "stages/demosaic/bayer.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

#include "negative/engine_negative.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/functions.h"
#include "render/stages/log_curves.h"
#include "render/stages/table.h"
#include "stages/demosaic/bayer_core.h"
#include "stages/demosaic/bayer_repair.h"
#include "stages/demosaic/green_balance.h"
#include "stages/demosaic/sensor_flaws.h"
#include "stages/noise/noise_curves.h"

namespace {

constexpr std::string_view kModelsWithDarkCurrent[] = {"Leica M (Typ 240)", "Leica M (Typ 262)", "LEICA M-D (Typ 262)"};

bool IsOneOf(const zv_negative& negative, std::span<const std::string_view> models) {
  return std::ranges::any_of(models, [&](std::string_view model) { return negative.ModelName().Matches(model); });
}

// Compares the longer side, and a side equal to the limit does not count as binned. A limit of 0
// is never met.
bool IsBinned(const zv_sensor_flaws& flaws, const dng_image& image) {
  return std::max(image.Width(), image.Height()) < flaws.fBinnedBelow;
}

void AppendHotPixelStages(zv_pipe& pipe, const zv_negative& negative, HotPixelKind kind) {
  const auto appendUsualPairs = [&] { AppendStage_BayerHotPixelPair(pipe, 1000, 8000); };
  const auto appendSingles = [&](uint16_t threshold) { AppendStage_BayerHotPixel(pipe, threshold, threshold); };

  if (kind == HotPixelKind::kPairs) return appendUsualPairs();
  // The 60 MP sensor of Hasselblad's, under any cover glass, shows faint ones too.
  if (kind == HotPixelKind::kFaintSingles || negative.ModelName().StartsWith("Hasselblad 60"))
    return appendSingles(1250);
  if (kind == HotPixelKind::kLongExposures) {
    // A 90 second exposure gets the sensitive pair stage and singles at 500; one of 5 seconds gets
    // the usual pairs and singles at 950. An unknown time adds the usual pairs ahead of the
    // default singles, while a known short one gets those singles alone.
    const double seconds = negative.ExposureTime().As_real64();
    if (seconds > 60) {
      AppendStage_BayerHotPixelPair(pipe, 100, 800);
      return appendSingles(500);
    }
    if (seconds >= 2 || !negative.HasExposureTime()) appendUsualPairs();
    if (seconds >= 2) return appendSingles(950);
  }
  AppendStage_BayerHotPixel(pipe, 8000, 6000);
}

/// In a very noisy picture the two greens are also evened out by as much as the noise.
void AppendNoiseBalance(zv_pipe& pipe, const zv_negative& negative, double black, double logBlack) {
  constexpr double kLeastNoise = 1000.0 / 65535;
  const zv_raw_noise noise = MakeRawNoiseCurve(negative, 1, black, logBlack);
  const double deviation = noise.fCurve.Norm();
  // Goes no further with a built-in noise curve, or with a deviation of up to about 0.015.
  if (noise.fBuiltinUsed || deviation <= kLeastNoise) return;

  const zv_function_log_decode decode(logBlack, black);
  // The values arrive log encoded but the noise curve expects linear ones, so decoding comes
  // first. Once the curve evens out the noise, a single deviation can serve for dark and bright
  // areas alike.
  const dng_1d_concatenate flatten(decode, noise.fCurve);
  AppendStage_1dFunction(pipe, flatten, 1);
  // A deviation of 0.02 limits the correction to between -0.01 and 0.01.
  AppendStage_BayerBalance(pipe, {zv_green_split_params::Mode::kDifferences, -deviation / 2, deviation / 2},
                           dng_vector_3(1, 1, 1), logBlack);
  // Brings back the log encoding that the following stages expect.
  AppendStage_InverseFunction(pipe, flatten, 1);
}

}  // namespace

dng_vector ComputeBayerGains(const dng_vector& cameraNeutral) {
  constexpr double kMaxImbalance = 8;
  const double least = cameraNeutral.MinEntry();
  // An absent neutral, one with an entry of 0, or one such as (0.1, 1, 0.5) with a ratio of 10
  // falls back to a fixed neutral. That one passes the test with a ratio of 2.5, so the recursion
  // ends after one call and yields 1, 0.4 and about 0.67.
  if (!(cameraNeutral.Count() == 3 && least > 0 && cameraNeutral.MaxEntry() <= least * kMaxImbalance))
    return ComputeBayerGains(dng_vector_3(0.4, 1.0, 0.6));
  return dng_vector_3(least / cameraNeutral[0], least / cameraNeutral[1], least / cameraNeutral[2]);
}

void InterpolateBayer(dng_host& host, const zv_negative& negative, const dng_image& src, dng_image& dst,
                      const zv_bayer_options& options) {
  const double black = negative.Stage3BlackLevelNormalized();
  const double logBlack = LogEncodeOffset(black);
  const zv_function_log_encode encode(black, logBlack);
  const dng_vector gains = ComputeBayerGains(options.fCameraNeutral);

  zv_pipe pipe("InterpolateBayer");
  AppendStage_GetMosaic(pipe, src, options.fSrcPlane, 1, {2, 2});
  // The limit lies about 1.1 % of the way from black to white. This runs before the gains, on the
  // sensor's own values.
  if (IsOneOf(negative, kModelsWithDarkCurrent)) AppendStage_BayerFixDarkCurrent(pipe, Lerp(black, 1, std::exp2(-6.5)));
  AppendStage_BayerGainThenFunction(pipe, gains, 1, GainDirection::kApply, black, encode);
  const zv_sensor_flaws flaws = SensorFlawsOf(negative.ModelName());
  AppendHotPixelStages(pipe, negative, flaws.fHotPixels);

  const bool isBinned = IsBinned(flaws, dst);
  if (isBinned) AppendStage_BayerResample(pipe);
  // Resampling a binned picture takes the place of evening out its greens.
  const bool hasGreenSplit = options.fHasGreenSplit && !isBinned;
  const zv_green_split_params split =
      GetGreenSplitParams(negative.ModelName(), negative.ISOSpeedRating(), negative.NoiseReductionApplied().As_real64(),
                          negative.FocalLength().As_real64());
  if (hasGreenSplit) AppendStage_BayerBalance(pipe, split, gains, logBlack);
  // A balance without limits has left nothing to even out.
  if (!options.fForPreview && (!hasGreenSplit || split.IsActive())) AppendNoiseBalance(pipe, negative, black, logBlack);

  AppendStage_BayerCore(pipe, float(options.fNoiseLevel), options.fForPreview);
  // Mirrors the earlier step: decoding first, then taking back the gains, now on three planes.
  AppendStage_FunctionThenBayerGain(pipe, dng_1d_inverse(encode), gains, 3, GainDirection::kUndo, black);
  AppendStage_PutImage(pipe, dst);
  // Until here the stages have only been lined up; this call processes the picture.
  pipe.PrepareAndRun(host, dst.Bounds());
}
