#pragma once

// The networks in double precision while they are trained.

#include <random>
#include <vector>

#include "plan.h"

namespace tone_trainer {

/// A 3-layer network in double for training; sigmoid between layers, a linear output.
struct Trainee {
  int32_t fInputs;
  std::vector<double> fMean, fScale;
  std::array<std::vector<double>, 3> fW, fB;

  Trainee(int32_t inputs, std::mt19937& random) : fInputs(inputs) {
    const int32_t sizes[] = {inputs, kHiddenSize, kHiddenSize, 1};
    for (int32_t l = 0; l < 3; ++l) {
      std::normal_distribution<double> normal(0, 1 / std::sqrt(double(sizes[l])));
      fW[l].resize(size_t(sizes[l]) * sizes[l + 1]);
      for (double& w : fW[l]) w = normal(random);
      fB[l].assign(size_t(sizes[l + 1]), 0);
    }
  }
};

double Evaluate(const Trainee& net, const std::vector<float>& x);

/// Mean and inverse spread of each input over the training samples.
void Normalise(Trainee& net, const std::vector<std::vector<float>>& xs, const std::vector<size_t>& trained);

/// Trains on the given samples for `epochs` epochs and returns the network after every `kCheckpointEvery` of them.
std::vector<Trainee> Train(Trainee net, const std::vector<std::vector<float>>& xs, const std::vector<double>& targets,
                           std::vector<size_t> order, double decayRate, int32_t epochs, std::mt19937& random);

}  // namespace tone_trainer
