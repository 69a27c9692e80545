/*
 * Finds the exposure of a trial by rendering it repeatedly and reading statistics of its centre.
 * Each method picks a brightness measure and a target, and a bisection moves the exposure until
 * they meet. The mean-based methods first measure at exposure 0 to see how the tones are spread,
 * and derive the power of the mean from that. The exposure is the trial's own setting, held by
 * reference, so each step changes the trial itself.
 */
#include "stages/automatic/exposure_search.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/core/scalar.h"
#include "negative/engine_negative.h"
#include "stages/automatic/tone_trial.h"

namespace {

/// Keeps 0 and 1, and starts with the given slope.
double Bend(double x, double slope) { return slope * x / ((slope - 1) * x + 1); }

class ExposureSearch {
 public:
  explicit ExposureSearch(zv_tone_trial& trial) : fTrial(trial) {}

  // The steps build on each other, as the lambdas read the latest measurement. Brightness is the
  // square root of the linear level, so a target of 0.5 means a linear 0.25.
  void CenterTheRange() {
    const auto middle = [this] { return (Brightness(fStats.fRangeP0_1) + Brightness(fStats.fRangeP99_9)) / 2; };
    const auto median = [this] { return Brightness(fStats.fRangeMedian); };
    const auto high = [this] { return Brightness(fStats.fRangeP99_9); };
    Bisect(middle, 0.5);
    if (median() < 0.125) Bisect(median, 0.2);
    if (high() < 0.8) return Bisect(high, 0.8);

    // A picture that is light all over is meant to be so.
    const double mean = std::pow(fStats.fGammaMean, 1.1);
    if (mean > 0.5 && median() > 0.5) {
      const double lightness = Clamp01((std::max(mean, median()) - 0.55) / 0.2);
      // Adds most in the middle of the span: at 0.65 the sine is 1 and 50 is added, while at 0.55
      // or from 0.75 on nothing is.
      fExposure += RoundTo<int32_t>(50 * std::sin(std::numbers::pi * lightness));
    }
  }

  void AimByLinearMean() {
    Measure(0, {});
    const double range = fStats.fRangeP99_9 - fStats.fRangeP0_1;
    // A range of 8 stops gives a slope of 1, one of 4 stops gives 4, and one of 12 gives 0.25.
    const double slope = std::exp2(Clamp((8 - range) / 2, -4, 4));
    const double low = Linear(fStats.fRangeP0_1 + range / 4), high = Linear(fStats.fRangeP99_9 - range / 4);
    double key = 0.5, brightening = 1;
    if (high > low) {
      const double position = std::max((Linear(fStats.fRangeMean) - low) / (high - low), 0.0);
      // Far above the upper quarter, a flat bend would pass its pole.
      key = std::pow(Bend(slope < 1 ? std::min(position, 1.0) : position, slope), 0.404);
      brightening += std::max(position - 0.75 / std::min(slope, 1.0), 0.0);
    }
    // A key of 0.5 gives a power of 1, the plain mean; with a slope of 1 that is a position of
    // about 0.18. A brighter key lowers the power, which gives dark pixels more say and so leads
    // to a higher exposure.
    AimPowerMean(Bend(0.5, brightening), {.fPower = std::pow(6, 1 - 2 * key)});
  }

  void AimByGammaMean(bool centerWeighted) {
    Measure(0, {.fPower = 1 / 2.2, .fCenterWeighted = centerWeighted});
    const double range = fStats.fRangeP99 - fStats.fRangeP1;
    double key = 0.5;
    if (range > 0) {
      const double position = (std::log2(std::max(fStats.fPowerMean, 0.0) + fFloor) - fStats.fRangeP1) / range;
      double lean = (std::max(position, 0.0) - 0.25) * std::exp2(Clamp((7.5 - range) / 4, -4, 4));
      // Beyond 0.4 the lean grows more slowly: 1.4 becomes 1.15.
      if (const double excess = lean - 0.4; excess > 0) lean = 0.4 + (excess + excess / (excess + 1)) / 2;
      key = Clamp(lean + 0.25, 0, 1.5);
    }
    // The power falls from 6 at key 0 to 1.8 at 0.5 and -3 at 1.5.
    AimPowerMean(0.5, {.fPower = 6 - 7 * Bend(key, 1.5), .fCenterWeighted = centerWeighted});
  }

 private:
  // Undoes the logarithm and the flare that was added before it.
  double Linear(double level) const { return Clamp01(std::exp2(level) - fFloor); }
  double Brightness(double level) const { return std::sqrt(Linear(level)); }

  void Measure(int32_t exposure, const zv_image_stats_options& options) {
    fExposure = exposure;
    fStats = fTrial.RenderStats(TrialDepth::kCenter, options);
  }

  void AimPowerMean(double target, const zv_image_stats_options& options) {
    Bisect([this] { return std::sqrt(fStats.fPowerMean); }, target, options);
  }

  /// `brightness` reads the latest measurement.
  template <typename BrightnessFunction>
  void Bisect(BrightnessFunction brightness, double target, const zv_image_stats_options& options = {}) {
    constexpr int32_t kMaxSteps = 10;
    double high = Exposure2012Maximum(fTrial.fNegative.IsStage3Float()), low = -high;
    for (int32_t step = 0; step < kMaxSteps; ++step) {
      const double candidate = (low + high) / 2;
      // The same rounded exposure would measure the same again. The first step must measure even
      // so, as the statistics may come from other options. On each way out, they belong to the
      // exposure that is set.
      if (step > 0 && RoundTo<int32_t>(candidate) == fExposure) return;
      Measure(RoundTo<int32_t>(candidate), options);
      if (std::abs(brightness() - target) < 0.001) return;
      (brightness() > target ? high : low) = candidate;
    }
  }

  // Must stay the first member, since the initialisers of the next two use it.
  zv_tone_trial& fTrial;
  int32_t& fExposure = fTrial[Setting::kExposure2012];
  const double fFloor = fTrial.fNegative.FlareForLog();
  zv_image_stats fStats;
};

}  // namespace

void FindAutoExposure2012(zv_tone_trial& trial, int32_t method) {
  ExposureSearch search(trial);
  if (method == 0) search.CenterTheRange();
  if (method == 1) search.AimByLinearMean();
  if (method == 2 || method == 3) search.AimByGammaMean(/*centerWeighted=*/method == 3);

  int32_t& exposure = trial[Setting::kExposure2012];
  const int32_t limit = Exposure2012Maximum(trial.fNegative.IsStage3Float());
  // Dividing by 5.0 rounds to the nearest step, so 39 becomes 40; an integer division would give
  // 35.
  exposure = Clamp(5 * RoundTo<int32_t>(exposure / 5.0), -limit, limit);
}
