/*
 * Keeps the trial values and ranges of the tone controls, and runs a small three-layer network for
 * each requested position. CreatePhotoAINetwork fills a new Network from the built-in tables and
 * then publishes it: gNetwork owns it and gEntries is the plain pointer that SharedNetwork hands
 * out. Such a pointer is good only until the next CreatePhotoAINetwork, which frees the network
 * before.
 */
#include "stages/automatic/ai/tone_network.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "stages/automatic/ai/tone_features.h"

namespace photo_ai {

namespace {

constexpr std::array<int32_t, 7> kExposureTrials{-300, -200, -100, 0, 100, 200, 300};
constexpr std::array<int32_t, 3> kContrastTrials{-50, 0, 50};
constexpr std::array<int32_t, 3> kHighlightTrials{-100, -50, 0};
constexpr std::array<int32_t, 3> kShadowTrials{0, 50, 100};
constexpr std::array<int32_t, 5> kWhiteTrials{0, 20, 40, 60, 80};
constexpr std::array<int32_t, 5> kBlackTrials{-80, -60, -40, -20, 0};
constexpr std::array<int32_t, 3> kColorTrials{0, 25, 50};

// The spans point into the arrays above, which therefore need static storage. Positions 10 and 11
// share one list.
constexpr std::array<ToneControl, 8> kControls{{
    {0, kExposureTrials},
    {1, kContrastTrials},
    {2, kHighlightTrials},
    {3, kShadowTrials},
    {4, kWhiteTrials},
    {5, kBlackTrials},
    {10, kColorTrials},
    {11, kColorTrials},
}};

std::shared_ptr<Network> gNetwork;
const Network* gEntries = nullptr;

// For a strongly negative y, such as -100, the float exponential overflows to infinity and the
// result is 0, not NaN.
float Sigmoid(float y) { return float(1.0 / (1.0 + double(std::exp(-y)))); }

}  // namespace

std::span<const ToneControl> TrainedControls() { return kControls; }

std::span<const int32_t> TrialValues(int32_t position) {
  for (const ToneControl& control : kControls)
    if (control.fPosition == position) return control.fTrials;
  return {};
}

float ToneMinimum(int32_t position) { return position == 0 ? -500.0f : position == 15 ? 1000.0f : -100.0f; }
float ToneMaximum(int32_t position) { return position == 0 ? 500.0f : position == 15 ? 10000.0f : 100.0f; }
float ToneScale(int32_t position) { return position == 0 ? 500.0f : position == 15 ? 10000.0f : 100.0f; }

// The limits are whole numbers, so converting them back loses nothing: 500 at position 15 becomes
// 1000.
int32_t ClampTone(int32_t position, int32_t value) {
  const float v = float(value);
  if (v < ToneMinimum(position)) return int32_t(ToneMinimum(position));
  if (v > ToneMaximum(position)) return int32_t(ToneMaximum(position));
  return value;
}

void Network::SetLayer(int32_t position, int32_t layer, std::span<const float> weights, std::span<const float> bias) {
  Layer& target = fEntries.at(position).fLayers.at(layer);
  // The empty test comes first because the remainder divides by the bias count. The check precedes
  // the assignments, so a misfit leaves the layer as it was; 1525 weights with 25 biases make 61
  // inputs.
  Require(!bias.empty() && weights.size() % bias.size() == 0, "A layer's weights do not fit its outputs");
  target.fInputs = int32_t(weights.size() / bias.size());
  target.fWeights.assign(weights.begin(), weights.end());
  target.fBias.assign(bias.begin(), bias.end());
}

bool Network::ReadsFeatures(int32_t position) const {
  const std::vector<float>& weights = fEntries.at(position).fLayers[0].fWeights;
  return std::ranges::any_of(weights, [](float w) { return w != 0; });
}

std::vector<int32_t> Network::Predict(std::span<const float> features, std::span<const int32_t> positions,
                                      std::vector<float>& hidden) const {
  std::vector<int32_t> results;
  for (const int32_t position : positions) {
    const auto& layers = fEntries.at(position).fLayers;
    // Each position starts again from the features, so no result depends on the positions before
    // it.
    std::vector<float> x(features.begin(), features.end()), y;
    for (size_t l = 0; l < layers.size(); ++l) {
      const Layer& layer = layers[l];
      Require(layer.fInputs == int32_t(x.size()), "The network does not take these features");
      y.assign(layer.fBias.size(), 0);
      for (size_t j = 0; j < y.size(); ++j) {
        const float* w = layer.fWeights.data() + j * layer.fInputs;
        float dot = 0;
        for (int32_t i = 0; i < layer.fInputs; ++i) dot += w[i] * x[i];
        y[j] = dot + layer.fBias[j];
        // The last layer stays linear, so that its output can be negative or exceed 1.
        if (l + 1 < layers.size()) y[j] = Sigmoid(y[j]);
      }
      // This picks the layer just before the output. Earlier contents of `hidden` stay, so a
      // caller who wants only this call's values passes it empty.
      if (l + 2 == layers.size()) hidden.insert(hidden.end(), y.begin(), y.end());
      x.swap(y);
    }
    // An output of 0.25 at position 0 becomes 125. Nothing is clamped here: 1.2 at position 1
    // gives 120, beyond its maximum of 100.
    const float scaled = x.at(0) * ToneScale(position);
    results.push_back(int32_t(std::round(scaled)));
  }
  return results;
}

void LoadNetworkWeights(Network& network) {
  for (const WeightTable& table : BuiltInWeights())
    for (int32_t l = 0; l < 3; ++l) network.SetLayer(table.fPosition, l, table.fWeights[l], table.fBias[l]);
}

void CreatePhotoAINetwork() {
  auto network = std::make_shared<Network>();
  LoadNetworkWeights(*network);
  // Published only after loading, so an exception from the tables leaves the former network in
  // place.
  gNetwork = std::move(network);
  gEntries = gNetwork.get();
}

const Network* SharedNetwork() { return gEntries; }

bool TrainedWeightsPreferred() { return kBuiltInWeightsPreferred; }

}  // namespace photo_ai
