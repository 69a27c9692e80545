/*
 * Trains one final network per proposing control on all the cases and writes every control's
 * layers as float arrays. TrainFinal takes the controls in order, because Propose stores each
 * network's answers in the single run's tones, where AllTrials may read them for later controls.
 * Export turns a trained net into plain weights and biases, which go both into the returned
 * Network and through WriteArray into the source. A control that proposes nothing gets zero layers
 * instead.
 */
#include "export.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <random>
#include <sstream>

namespace tone_trainer {

/// The engine's layers: the input normalisation folded into the first.
std::array<std::pair<std::vector<float>, std::vector<float>>, 3> Export(const Trainee& net) {
  std::array<std::pair<std::vector<float>, std::vector<float>>, 3> layers;
  for (int32_t l = 0; l < 3; ++l) {
    // Weights lie row by row, one row of `inputs` values per output.
    const size_t outputs = net.fB[l].size(), inputs = net.fW[l].size() / outputs;
    for (size_t j = 0; j < outputs; ++j) {
      double bias = net.fB[l][j];
      for (size_t i = 0; i < inputs; ++i) {
        double w = net.fW[l][j * inputs + i];
        // From w * (x - mean) * scale, the constant part goes into the bias and w * scale remains.
        // With w 2, mean 3 and scale 0.5, the bias loses 3 and the weight becomes 1, so x = 5
        // gives 2 either way. The bias must be reduced first, while w is still unscaled.
        if (l == 0) bias -= w * net.fMean[i] * net.fScale[i], w *= net.fScale[i];
        layers[l].first.push_back(float(w));
      }
      layers[l].second.push_back(float(bias));
    }
  }
  return layers;
}

void WriteArray(std::ostream& out, const std::string& name, const std::vector<float>& values) {
  out << "constexpr float " << name << "[] = {";
  char text[32];
  for (size_t i = 0; i < values.size(); ++i) {
    // Ten significant digits are enough for a float to be read back exactly.
    std::snprintf(text, sizeof text, "%.9ef", values[i]);
    out << (i % 6 == 0 ? "\n    " : " ") << text << (i + 1 < values.size() ? "," : "");
  }
  out << "};\n";
}

/// The networks trained on every photograph that is not held aside, as the cross-validation chose; their layers are
/// written as source to `weights` and their lines to `report`.
Network TrainFinal(const Candidate& candidate, const Validation& validation, std::vector<Case>& cases,
                   std::ostream& weights, std::ostream& report) {
  std::vector<Run> runs(1);
  Run& run = runs[0];
  for (size_t s = 0; s < cases.size(); ++s) run.fTrained.push_back(s);
  run.fTones.assign(cases.size(), std::vector<int32_t>(kToneCount, 0));
  for (size_t c = 0; c < kControlPositions.size(); ++c) {
    const int32_t p = kControlPositions[c];
    const Choice& choice = validation.fChoices[c];
    std::array<std::pair<std::vector<float>, std::vector<float>>, 3> layers;
    std::ostringstream line;
    line << "network " << p << " (" << kControlNames[c] << ")";
    if (!choice.fProposes) {
      // The tones of this control stay 0 for every case.
      SetSilent(run.fNetwork, c);
      line << " proposes nothing, not trained";
      for (int32_t l = 0; l < 3; ++l) {
        const Layer& layer = run.fNetwork.fEntries[p].fLayers[l];
        layers[l] = {layer.fWeights, layer.fBias};
      }
    } else {
      const auto xs = AllTrials(cases, c, candidate.fTeaching, runs);
      std::vector<double> ys(cases.size());
      // Targets come after AllTrials, since rendering at position 0 sets the fBias that Undoing
      // subtracts there.
      for (size_t s = 0; s < cases.size(); ++s) ys[s] = Target(cases[s], c, choice.fShare);
      std::mt19937 random(kSeed + 100 * uint32_t(p));
      const Trainee net = Train(Trainee(int32_t(xs[0][0].size()), random), xs[0], ys, run.fTrained,
                                kDecays[choice.fDecay], choice.fEpochs, random)
                              .back();
      layers = Export(net);
      for (int32_t l = 0; l < 3; ++l) run.fNetwork.SetLayer(p, l, layers[l].first, layers[l].second);
      Strengthen(run.fNetwork, p, choice.fStrength);
      const Layer& output = run.fNetwork.fEntries[p].fLayers[2];
      // Strengthen changed only the network, so its output layer is read back for the written
      // arrays to carry the strength too.
      layers[2] = {output.fWeights, output.fBias};
      Propose(run, c, xs[0]);
      // How far the engine's single precision lies from the training arithmetic.
      double trainingError = 0, roundingGap = 0;
      std::vector<float> hidden;
      for (size_t s = 0; s < cases.size(); ++s) {
        const double v = Evaluate(net, xs[0][s]);
        trainingError += std::pow(v - ys[s], 2);
        // Evaluate's answer lacks the strength and is in target units, so both factors are applied
        // before comparing.
        roundingGap = std::max(roundingGap, std::abs(run.fNetwork.Predict(xs[0][s], {&p, 1}, hidden).at(0) -
                                                     v * choice.fStrength * ToneScale(p)));
        hidden.clear();
      }
      line << " weight decay " << kDecays[choice.fDecay] << ", " << choice.fEpochs << " epochs, share " << choice.fShare
           << ", strength " << choice.fStrength << "; rms error on the trained at full strength "
           << std::sqrt(trainingError / double(cases.size())) * ToneScale(p)
           << "; largest gap of the engine's arithmetic " << roundingGap;
    }
    for (int32_t l = 0; l < 3; ++l) {
      WriteArray(weights, "kWeights" + std::to_string(p) + "_" + std::to_string(l), layers[l].first);
      WriteArray(weights, "kBias" + std::to_string(p) + "_" + std::to_string(l), layers[l].second);
    }
    report << line.str() << "\n";
    std::cerr << line.str() << "\n";
  }
  // A member reached through a reference is copied unless moved explicitly.
  return std::move(run.fNetwork);
}

}  // namespace tone_trainer
