/*
 * Chooses a grey mix from the picture's own colours. ComputeAutoGrayMix runs the analysis pipe,
 * gathers sums and products of six features per pixel, and turns them into a covariance whose
 * strongest direction becomes the weights. These are scaled and spread over the eight hue bands of
 * the mixer. A picture without colour is not measured, and takes the default weights, as does one
 * whose decomposition fails.
 */
#include "stages/automatic/auto_gray_mix.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>

#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/math/jacobi_eigen.h"
#include "negative/engine_negative.h"
#include "render/pipe/pipe.h"
#include "settings/adjust/adjust_params.h"
#include "settings/adjust/hue_bands.h"
#include "stages/automatic/analysis.h"
#include "stages/color/gray_mixer.h"

namespace {

/// Of a pixel. The last three are the smaller of two channels.
enum Feature : uint32_t { kRed, kGreen, kBlue, kYellow, kCyan, kMagenta, kFeatureCount };

constexpr zv_gray_mix_weights kDefaultWeights = {295, 729, 0, 295, 0, 0};
constexpr double kDefaultWeightsSum = 1024;

/// Whole numbers, so that the order in which tiles are added makes no difference.
class Moments {
 public:
  void AddPixel(uint32_t r, uint32_t g, uint32_t b) {
    const std::array<uint64_t, kFeatureCount> features{r, g, b, std::min(r, g), std::min(g, b), std::min(b, r)};
    ++fCount;
    for (uint32_t i = 0; i < kFeatureCount; ++i) {
      fSums[i] += features[i];
      // Only the lower triangle is kept, as the products are symmetric. One product is at most
      // 65535 squared, about 4.29e9, so 64 bits hold the sums of some four billion pixels.
      for (uint32_t j = 0; j <= i; ++j) fProducts[i][j] += features[i] * features[j];
    }
  }

  void Add(const Moments& other) {
    fCount += other.fCount;
    for (uint32_t i = 0; i < kFeatureCount; ++i) {
      fSums[i] += other.fSums[i];
      for (uint32_t j = 0; j <= i; ++j) fProducts[i][j] += other.fProducts[i][j];
    }
  }

  /// The sample covariance, in 16-bit levels squared; of one pixel, 0.
  zv_gray_mix_covariance Covariance() const {
    const auto mean = [this](uint64_t sum) { return static_cast<double>(sum) / static_cast<double>(fCount); };
    // Turns the division by n into one by n - 1. For the values 1 and 3, the mean square 5 less 4
    // is 1, and times 2 / 1 gives 2.
    const double unbiased = fCount > 1 ? static_cast<double>(fCount) / static_cast<double>(fCount - 1) : 1;
    zv_gray_mix_covariance covariance{};
    for (uint32_t i = 0; i < kFeatureCount; ++i) {
      for (uint32_t j = 0; j <= i; ++j) {
        covariance[i][j] = covariance[j][i] = (mean(fProducts[i][j]) - mean(fSums[i]) * mean(fSums[j])) * unbiased;
      }
    }
    return covariance;
  }

 private:
  uint64_t fCount = 0;
  std::array<uint64_t, kFeatureCount> fSums{};
  std::array<std::array<uint64_t, kFeatureCount>, kFeatureCount> fProducts{};
};

Moments MeasureFeatures(zv_host& host, const zv_negative& negative, const zv_adjust_params& adjust) {
  std::mutex mutex;
  Moments total;
  zv_pipe pipe("FindGrayscaleWeightings");
  AppendAnalysisStages(host, pipe, negative, adjust, 0);
  // The callback holds references to the mutex and the total, which are declared before the pipe
  // and so outlive it.
  AppendStage_Observer(pipe, 3, [&](StackView<const uint16_t> tile, AreaSize size) {
    Moments moments;
    for (uint32_t y = 0; y < size.fRows; ++y) {
      for (uint32_t x = 0; x < size.fCols; ++x) moments.AddPixel(tile[0](y, x), tile[1](y, x), tile[2](y, x));
    }
    // Each tile is summed on its own first, so the lock is taken once a tile and not once a pixel.
    const std::lock_guard lock(mutex);
    total.Add(moments);
  });
  // The bounds must be those of the level that AppendAnalysisStages reads.
  pipe.PrepareAndRun(host, negative.LevelBounds(AnalysisLevel(negative)));
  return total;
}

}  // namespace

std::optional<zv_gray_mix_weights> PrincipalComponent6(const zv_gray_mix_covariance& covariance) {
  JacobiEigenResult<kFeatureCount> eigen;
  if (!JacobiEigen(covariance, eigen)) return std::nullopt;
  // The vector comes with the sign that the rotations gave it, which the normalisation then reads.
  const size_t largest = LargestMagnitudeIndex(eigen.values);
  zv_gray_mix_weights weights;
  double length = 0;
  for (uint32_t i = 0; i < kFeatureCount; ++i) {
    // Eigenvectors are the columns of the matrix, hence the feature index first.
    weights[i] = eigen.vectors[i][largest];
    length += Square(weights[i]);
  }
  for (double& weight : weights) weight /= std::sqrt(length);
  return weights;
}

zv_gray_mix_weights NormalizedGrayMixWeights(zv_gray_mix_weights weights) {
  // A component without a negative weight keeps its contrast best squared; one with a negative weight, which may be
  // the whole of it, is taken as it is.
  if (std::ranges::min(weights) >= 0) std::ranges::transform(weights, weights.begin(), Square<double>);
  double sum = std::reduce(weights.begin(), weights.end());
  constexpr double kLeastSum = 0.01;
  // Written as a negation so that a NaN sum is caught too.
  if (!(std::abs(sum) >= kLeastSum)) {
    weights = kDefaultWeights;
    sum = kDefaultWeightsSum;
  }
  // A negative sum turns the signs round: -0.6 and -0.8 sum to -1.4 and become about 0.43 and
  // 0.57.
  for (double& weight : weights) weight /= sum;
  return weights;
}

void ApplyGrayMixWeights(const zv_gray_mix_weights& w, zv_adjust_params& adjust) {
  // Each point is the grey that a pure colour of that hue would get. Pure yellow has red, green
  // and their minimum at full and the other features at 0, so it collects three weights, while
  // pure red collects only its own.
  zv_hue_points bands = SixToEightHuePoints({w[kRed], w[kRed] + w[kGreen] + w[kYellow],   //
                                             w[kGreen], w[kGreen] + w[kBlue] + w[kCyan],  //
                                             w[kBlue], w[kBlue] + w[kRed] + w[kMagenta]});
  for (size_t band = 0; band < kHueBandCount; ++band) {
    bands[band].fValue = GrayMixerValueForWeight(band, bands[band].fValue);
  }
  ApplyBandWeights(bands, adjust, Setting::kGrayMixerRed, 100);
}

void ComputeAutoGrayMix(zv_host& host, const zv_negative& negative, zv_adjust_params& adjust) {
  const auto component =
      negative.IsColor() ? PrincipalComponent6(MeasureFeatures(host, negative, adjust).Covariance()) : std::nullopt;
  ApplyGrayMixWeights(NormalizedGrayMixWeights(component.value_or(kDefaultWeights)), adjust);
}
