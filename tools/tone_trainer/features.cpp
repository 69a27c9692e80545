#include "features.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace tone_trainer {

/// The trials of one control, rendered as the renderer renders them at its turn: after the exposure bias of the
/// preparation, with the given values of the controls before it.
std::vector<float> TrialFeatures(Case& sample, int32_t position, const std::vector<int32_t>& tones) {
  const auto negative = test::MakeTestNegative(sample.fSpoiled);
  Analysis analysis(*negative);
  RendererFotokern& renderer = analysis.fRenderer;
  if (position == 0) {
    if (renderer.Prepare(nullptr, 128, 128) != 0) throw std::runtime_error("a spoiled picture could not be prepared");
    sample.fBias = renderer.GetExposureBias();
  } else {
    renderer.SetExposureBias(sample.fBias);
  }
  return renderer.RenderTrials(position, tones);
}

/// The value of a control that undoes its share of the spoiling, or `share` of that. The exposure network answers
/// after the bias, which already moved the exposure.
int32_t Undoing(const Case& sample, size_t control, double share) {
  const int32_t p = kControlPositions[control];
  int32_t target = int32_t(std::lround(-sample.fSpoiling[control] * share));
  if (p == 0) target -= sample.fBias;
  return ClampTone(p, target);
}

/// What the network of a control is taught, in its output units.
double Target(const Case& sample, size_t control, double share) {
  return Undoing(sample, control, share) / double(ToneScale(kControlPositions[control]));
}

/// The values before a control's turn when each network is taught on exact undoing: those of the controls before it
/// that propose theirs.
std::vector<int32_t> UndoingBefore(const Case& sample, size_t control) {
  std::vector<int32_t> tones(kToneCount, 0);
  for (size_t k = 0; k < control; ++k)
    if (kProposes[k]) tones[kControlPositions[k]] = Undoing(sample, k);
  return tones;
}

std::string FeatureName(size_t index) {
  constexpr const char* kRegions[] = {"whole", "darks", "midtones", "lights", "highlights", "deep shadows"};
  constexpr const char* kStatistics[] = {"coverage", "mean", "spread", "a", "b", "detail"};
  const size_t trial = index / kFeatureCount, f = index % kFeatureCount;
  std::string name;
  if (f < 36)
    name = std::string(kRegions[f / 6]) + " " + kStatistics[f % 6];
  else if (f == 36)
    name = "low percentile";
  else if (f == 37)
    name = "high percentile";
  else if (f < 58)
    name = "share below " + std::to_string(f - 37) + "/20";
  else if (f == 58)
    name = "bias";
  else if (f == 59)
    name = "exif";
  else
    name = "raw";
  return "trial " + std::to_string(trial) + " " + name;
}

/// Where the target shows in the trials: the features that follow it most closely on the trained samples, and what
/// the best linear function of all of them leaves of its spread on the others.
std::string Visibility(const std::vector<std::vector<float>>& xs, const std::vector<double>& ys,
                       const std::vector<size_t>& trained, const std::vector<size_t>& out) {
  const size_t d = xs[0].size();
  const double n = double(trained.size());
  std::vector<double> mean(d, 0), spread(d, 0), covariance(d, 0);
  double yMean = 0, ySpread = 0;
  for (const size_t k : trained) {
    yMean += ys[k] / n;
    for (size_t i = 0; i < d; ++i) mean[i] += xs[k][i] / n;
  }
  for (const size_t k : trained) {
    ySpread += std::pow(ys[k] - yMean, 2);
    for (size_t i = 0; i < d; ++i) {
      spread[i] += std::pow(xs[k][i] - mean[i], 2);
      covariance[i] += (xs[k][i] - mean[i]) * (ys[k] - yMean);
    }
  }
  std::vector<std::pair<double, size_t>> correlations;
  for (size_t i = 0; i < d; ++i)
    if (spread[i] > 1e-12) correlations.emplace_back(covariance[i] / std::sqrt(spread[i] * ySpread), i);
  std::sort(correlations.begin(), correlations.end(),
            [](const auto& a, const auto& b) { return std::abs(a.first) > std::abs(b.first); });
  std::ostringstream text;
  text.precision(3);
  text << "closest features:";
  for (size_t k = 0; k < std::min<size_t>(4, correlations.size()); ++k)
    text << (k ? ", " : " ") << FeatureName(correlations[k].second) << " " << correlations[k].first;

  // Ridge regression on the standardised features, by the normal equations and a Cholesky factor.
  std::vector<double> scale(d);
  for (size_t i = 0; i < d; ++i) scale[i] = spread[i] > 1e-12 ? 1 / std::sqrt(spread[i] / n) : 0;
  std::vector<double> a(d * d, 0), b(d, 0);
  std::vector<double> z(d);
  for (const size_t k : trained) {
    for (size_t i = 0; i < d; ++i) z[i] = (xs[k][i] - mean[i]) * scale[i];
    for (size_t i = 0; i < d; ++i) {
      b[i] += z[i] * (ys[k] - yMean);
      for (size_t j = 0; j <= i; ++j) a[i * d + j] += z[i] * z[j];
    }
  }
  for (size_t i = 0; i < d; ++i) a[i * d + i] += 0.1 * n;
  for (size_t i = 0; i < d; ++i)
    for (size_t j = 0; j <= i; ++j) {
      double s = a[i * d + j];
      for (size_t k = 0; k < j; ++k) s -= a[i * d + k] * a[j * d + k];
      a[i * d + j] = i == j ? std::sqrt(s) : s / a[j * d + j];
    }
  for (size_t i = 0; i < d; ++i) {
    for (size_t k = 0; k < i; ++k) b[i] -= a[i * d + k] * b[k];
    b[i] /= a[i * d + i];
  }
  for (size_t i = d; i-- > 0;) {
    for (size_t k = i + 1; k < d; ++k) b[i] -= a[k * d + i] * b[k];
    b[i] /= a[i * d + i];
  }
  double error = 0, nothing = 0;
  for (const size_t k : out) {
    double y = yMean;
    for (size_t i = 0; i < d; ++i) y += b[i] * (xs[k][i] - mean[i]) * scale[i];
    error += std::pow(y - ys[k], 2), nothing += ys[k] * ys[k];
  }
  text << "; a linear fit leaves " << std::sqrt(error / nothing) << " of the first fold's targets' rms";
  return text.str();
}

}  // namespace tone_trainer
