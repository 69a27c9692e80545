/*
 * Fits small networks, sigmoid between layers and linear at the end, to one target value per
 * sample by mini-batch gradient descent. Train works on its own copy of an initialised network,
 * lets Normalise set the input shift and scale, then repeats forward pass, backpropagation and
 * update, and returns snapshots taken along the way. Evaluate runs the same forward pass for one
 * input, so a change to the layers or the activation has to be made in both. Each layer's weights
 * lie row by row, one row for each unit that the layer feeds.
 */
#include "network_training.h"

#include <algorithm>
#include <cmath>

namespace tone_trainer {

// Needs a mean and scale that are already filled, which the constructor of Trainee does not do,
// and as many values in `x` as the network has inputs.
double Evaluate(const Trainee& net, const std::vector<float>& x) {
  const int32_t sizes[] = {net.fInputs, kHiddenSize, kHiddenSize, 1};
  std::vector<double> a(x.size());
  for (size_t i = 0; i < x.size(); ++i) a[i] = (x[i] - net.fMean[i]) * net.fScale[i];
  for (int32_t l = 0; l < 3; ++l) {
    std::vector<double> next(static_cast<size_t>(sizes[l + 1]));
    for (int32_t j = 0; j < sizes[l + 1]; ++j) {
      double s = net.fB[l][j];
      for (int32_t i = 0; i < sizes[l]; ++i) s += net.fW[l][size_t(j) * sizes[l] + i] * a[i];
      next[j] = l < 2 ? 1 / (1 + std::exp(-s)) : s;
    }
    a = std::move(next);
  }
  return a[0];
}

/// Mean and inverse spread of each input over the training samples.
void Normalise(Trainee& net, const std::vector<std::vector<float>>& xs, const std::vector<size_t>& trained) {
  const size_t d = size_t(net.fInputs);
  const double n = double(trained.size());
  net.fMean.assign(d, 0);
  net.fScale.assign(d, 0);
  for (const size_t k : trained)
    for (size_t i = 0; i < d; ++i) net.fMean[i] += xs[k][i] / n;
  // A second pass, because the spread is taken about the finished mean. Until the last loop turns
  // it into a factor, fScale holds the variance.
  for (const size_t k : trained)
    for (size_t i = 0; i < d; ++i) net.fScale[i] += std::pow(xs[k][i] - net.fMean[i], 2) / n;
  // A feature that never varies here, such as the exposure data that these pictures lack or the flag of raw data,
  // teaches nothing and must not weigh in where it does vary: amplified as the others are, its first different
  // value would swamp the network.
  for (double& s : net.fScale) s = s < 1e-10 ? 0 : 1 / std::max(std::sqrt(s), 0.01);
}

/// Trains on the given samples for `epochs` epochs and returns the network after every `kCheckpointEvery` of them.
std::vector<Trainee> Train(Trainee net, const std::vector<std::vector<float>>& xs, const std::vector<double>& targets,
                           std::vector<size_t> order, double decayRate, int32_t epochs, std::mt19937& random) {
  const size_t n = order.size(), d = size_t(net.fInputs);
  // Only the samples in `order` count here, so those left out for validation do not influence the
  // scaling. Every checkpoint carries the same mean and scale with it.
  Normalise(net, xs, order);
  std::vector<Trainee> checkpoints;

  const int32_t sizes[] = {int32_t(d), kHiddenSize, kHiddenSize, 1};
  std::array<std::vector<double>, 3> mW, vW, mB, vB;
  for (int32_t l = 0; l < 3; ++l) {
    mW[l].assign(net.fW[l].size(), 0), vW[l].assign(net.fW[l].size(), 0);
    mB[l].assign(net.fB[l].size(), 0), vB[l].assign(net.fB[l].size(), 0);
  }
  constexpr int32_t kBatch = 32;
  constexpr double kRate = 0.001;
  int64_t step = 0;
  for (int32_t epoch = 0; epoch < epochs; ++epoch) {
    std::shuffle(order.begin(), order.end(), random);
    // The last batch may be shorter: 70 samples make batches of 32, 32 and 6. The update therefore
    // divides by the real count.
    for (size_t start = 0; start < n; start += kBatch) {
      std::array<std::vector<double>, 3> gW, gB;
      for (int32_t l = 0; l < 3; ++l) gW[l].assign(net.fW[l].size(), 0), gB[l].assign(net.fB[l].size(), 0);
      const size_t end = std::min(n, start + kBatch);
      for (size_t k = start; k < end; ++k) {
        std::array<std::vector<double>, 4> a;
        a[0].resize(d);
        for (size_t i = 0; i < d; ++i) a[0][i] = (xs[order[k]][i] - net.fMean[i]) * net.fScale[i];
        for (int32_t l = 0; l < 3; ++l) {
          a[l + 1].assign(size_t(sizes[l + 1]), 0);
          for (int32_t j = 0; j < sizes[l + 1]; ++j) {
            double s = net.fB[l][j];
            for (int32_t i = 0; i < sizes[l]; ++i) s += net.fW[l][size_t(j) * sizes[l] + i] * a[l][i];
            a[l + 1][j] = l < 2 ? 1 / (1 + std::exp(-s)) : s;
          }
        }
        const double error = a[3][0] - targets[order[k]];
        // The derivative of the squared error by the linear output: an output of 0.5 for a target
        // of 0.2 starts the backward pass with 0.6.
        std::vector<double> delta{2 * error};
        for (int32_t l = 2; l >= 0; --l) {
          std::vector<double> below(size_t(sizes[l]), 0);
          for (int32_t j = 0; j < sizes[l + 1]; ++j) {
            gB[l][j] += delta[j];
            for (int32_t i = 0; i < sizes[l]; ++i) {
              gW[l][size_t(j) * sizes[l] + i] += delta[j] * a[l][i];
              // Uses the weights of the forward pass, which stay unchanged until the whole batch
              // has been summed.
              below[i] += delta[j] * net.fW[l][size_t(j) * sizes[l] + i];
            }
          }
          // The sigmoid's slope expressed through its own output, 0.25 at an output of 0.5. The
          // inputs at layer 0 passed through no sigmoid.
          if (l > 0)
            for (int32_t i = 0; i < sizes[l]; ++i) below[i] *= a[l][i] * (1 - a[l][i]);
          delta = std::move(below);
        }
      }
      // Counted across epochs and raised before the update: at step 0 the corrections below would
      // divide by zero.
      ++step;
      const double count = double(end - start), b1 = 0.9, b2 = 0.999;
      const auto update = [&](std::vector<double>& w, std::vector<double>& g, std::vector<double>& m,
                              std::vector<double>& v, bool decay) {
        for (size_t i = 0; i < w.size(); ++i) {
          // The decay joins the gradient before the running averages, so it is scaled by them too.
          // Biases are updated without it.
          const double grad = g[i] / count + (decay ? decayRate * w[i] : 0);
          m[i] = b1 * m[i] + (1 - b1) * grad;
          v[i] = b2 * v[i] + (1 - b2) * grad * grad;
          // The averages start at zero and are corrected for that: after step 1, m is 0.1 of the
          // gradient and is divided by 0.1, so the first move is about kRate whatever the
          // gradient's size.
          const double mh = m[i] / (1 - std::pow(b1, double(step))), vh = v[i] / (1 - std::pow(b2, double(step)));
          w[i] -= kRate * mh / (std::sqrt(vh) + 1e-8);
        }
      };
      for (int32_t l = 0; l < 3; ++l)
        update(net.fW[l], gW[l], mW[l], vW[l], true), update(net.fB[l], gB[l], mB[l], vB[l], false);
    }
    // 200 epochs with a checkpoint every 5 give 40 networks, entry c being the state after 5 * (c
    // + 1) epochs. Epochs after the last full interval are not returned.
    if ((epoch + 1) % kCheckpointEvery == 0) checkpoints.push_back(net);
  }
  return checkpoints;
}

}  // namespace tone_trainer
