#include "stages/automatic/auto_gray_mix.h"

#include <algorithm>
#include <mutex>
#include <numeric>

#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/math/least_squares.h"
#include "negative/engine_negative.h"
#include "render/pipe/pipe.h"
#include "settings/adjust/adjust_params.h"
#include "settings/adjust/hue_bands.h"
#include "stages/automatic/analysis.h"
#include "stages/color/gray_mixer.h"

namespace {

/// Of a pixel. The last three are the smaller of two channels.
enum Feature : uint32_t { kRed, kGreen, kBlue, kYellow, kCyan, kMagenta, kFeatureCount };

using zv_gray_mix_weights = std::array<double, kFeatureCount>;

constexpr zv_gray_mix_weights kDefaultWeights = {295, 729, 0, 295, 0, 0};

/// Whole numbers, so that the order in which tiles are added makes no difference.
class Moments {
 public:
  void AddPixel(uint32_t r, uint32_t g, uint32_t b) {
    const std::array<uint64_t, kFeatureCount> features{r, g, b, std::min(r, g), std::min(g, b), std::min(b, r)};
    ++fCount;
    for (uint32_t i = 0; i < kFeatureCount; ++i) {
      fSums[i] += features[i];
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

  dng_matrix_nr Covariance() const {
    const auto mean = [this](uint64_t sum) { return static_cast<double>(sum) / static_cast<double>(fCount); };
    dng_matrix_nr covariance(kFeatureCount, kFeatureCount);
    for (uint32_t i = 0; i < kFeatureCount; ++i) {
      for (uint32_t j = 0; j <= i; ++j) {
        covariance(i + 1, j + 1) = covariance(j + 1, i + 1) = mean(fProducts[i][j]) - mean(fSums[i]) * mean(fSums[j]);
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
  AppendStage_Observer(pipe, 3, [&](StackView<const uint16_t> tile, AreaSize size) {
    Moments moments;
    for (uint32_t y = 0; y < size.fRows; ++y) {
      for (uint32_t x = 0; x < size.fCols; ++x) moments.AddPixel(tile[0](y, x), tile[1](y, x), tile[2](y, x));
    }
    const std::lock_guard lock(mutex);
    total.Add(moments);
  });
  pipe.PrepareAndRun(host, negative.LevelBounds(AnalysisLevel(negative)));
  return total;
}

/// The direction in which the features vary most, pointing toward brighter; nothing if they do not vary. The singular
/// vectors of a covariance are its eigenvectors.
std::optional<zv_gray_mix_weights> PrincipalComponent(const dng_matrix_nr& covariance) {
  const SingularValueDecomposition decomposition = covariance.SVD();
  uint32_t largest = 1;
  for (uint32_t k = 2; k <= kFeatureCount; ++k) {
    if (decomposition.w[k] > decomposition.w[largest]) largest = k;
  }
  constexpr double kLeastVariance = 0.01;  // In 16-bit levels.
  if (decomposition.w[largest] < kLeastVariance) return std::nullopt;

  zv_gray_mix_weights weights;
  for (uint32_t i = 0; i < kFeatureCount; ++i) weights[i] = decomposition.v(i + 1, largest);
  if (std::reduce(weights.begin(), weights.end()) < 0) std::ranges::transform(weights, weights.begin(), std::negate());
  return weights;
}

/// Summing to 1, so that grey stays as it is.
zv_gray_mix_weights Normalized(zv_gray_mix_weights weights) {
  if (std::ranges::min(weights) >= 0) std::ranges::transform(weights, weights.begin(), Square<double>);
  double sum = std::reduce(weights.begin(), weights.end());
  if (sum < 0.01) {
    weights = kDefaultWeights;
    sum = 1024;
  }
  for (double& weight : weights) weight /= sum;
  return weights;
}

}  // namespace

void ComputeAutoGrayMix(zv_host& host, const zv_negative& negative, zv_adjust_params& adjust) {
  const auto component =
      negative.IsColor() ? PrincipalComponent(MeasureFeatures(host, negative, adjust).Covariance()) : std::nullopt;
  const zv_gray_mix_weights w = Normalized(component.value_or(kDefaultWeights));

  zv_hue_points bands = SixToEightHuePoints({w[kRed], w[kRed] + w[kGreen] + w[kYellow],   //
                                             w[kGreen], w[kGreen] + w[kBlue] + w[kCyan],  //
                                             w[kBlue], w[kBlue] + w[kRed] + w[kMagenta]});
  for (size_t band = 0; band < kHueBandCount; ++band) {
    bands[band].fValue = GrayMixerValueForWeight(band, bands[band].fValue);
  }
  ApplyBandWeights(bands, adjust, Setting::kGrayMixerRed, 100);
}
