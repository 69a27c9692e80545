#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace photo_ai {

inline constexpr int32_t kToneCount = 17;

/// Weights are stored output by output: all inputs of output 0 first.
struct Layer {
  int32_t fInputs = 0;
  std::vector<float> fWeights;
  std::vector<float> fBias;
};

struct NetworkEntry {
  std::array<Layer, 3> fLayers;
};

struct Network {
  std::array<NetworkEntry, kToneCount> fEntries;

  /// Replaces a layer's weights and bias.
  void SetLayer(int32_t position, int32_t layer, std::span<const float> weights, std::span<const float> bias);

  /// Whether the position's first layer has a weight other than 0. One without gives the same result and hidden
  /// activations whatever its features.
  bool ReadsFeatures(int32_t position) const;

  /// One result per listed position, each from the same features; the hidden activations are appended to `hidden`.
  std::vector<int32_t> Predict(std::span<const float> features, std::span<const int32_t> positions,
                               std::vector<float>& hidden) const;
};

/// The trained controls, their trial values and the order in which they are predicted.
struct ToneControl {
  int32_t fPosition;
  std::span<const int32_t> fTrials;
};
std::span<const ToneControl> TrainedControls();
std::span<const int32_t> TrialValues(int32_t position);
inline constexpr std::array<int32_t, 7> kPredictionOrder{1, 2, 3, 4, 5, 10, 11};
inline constexpr int32_t kHiddenSize = 25;

float ToneMinimum(int32_t position);
float ToneMaximum(int32_t position);
float ToneScale(int32_t position);
int32_t ClampTone(int32_t position, int32_t value);

/// The network of every trained position from the built-in tables.
void LoadNetworkWeights(Network& network);
/// Makes and loads the process-wide network, replacing the one before.
void CreatePhotoAINetwork();
/// The process-wide network, or null before it is made.
const Network* SharedNetwork();
/// Whether the built-in weights were found to correct pictures better than the engine's statistics.
bool TrainedWeightsPreferred();

/// The built-in tables, one set per trained position in the order of `TrainedControls`: layer by layer, the weights
/// and then the bias.
struct WeightTable {
  int32_t fPosition;
  std::array<std::span<const float>, 3> fWeights;
  std::array<std::span<const float>, 3> fBias;
};
std::span<const WeightTable> BuiltInWeights();
extern const bool kBuiltInWeightsPreferred;
/// What each trained network gives on the self-test features, by tone-vector position.
std::vector<int32_t> ExpectedSelfTestValues();

}  // namespace photo_ai
