// Trains the auto-tone networks by restoration: each photograph is spoiled by random known tone settings, rendered
// through the trained renderer's own trials, and each network learns the value of its control that undoes the
// spoiling. A third of the photographs is held aside and only measured: the mean CIELAB distance to the unspoiled
// picture after no correction, after the statistical method and after the trained one.
//
//   tone_trainer <weights.cpp> <report.txt> <picture>...   then clang-format-19 -i <weights.cpp>
//   tone_trainer --look <folder> <picture>...   each picture before and after auto fix, side by side, as PNG

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>

#include "foundation/host/engine_host.h"
#include "settings/adjust/process_version.h"
#include "stages/automatic/ai/renderer.h"
#include "stages/automatic/ai/tone_network.h"
#include "stages/automatic/auto_tone.h"
#include "support/byte_picture.h"
#include "support/renders.h"

namespace {

using namespace photo_ai;
using enum Setting;

constexpr uint32_t kSeed = 2012;
constexpr int32_t kSide = 512;
constexpr int32_t kTrainSpoilings = 100;
constexpr int32_t kCheckSpoilings = 20;
constexpr int32_t kWorkers = 3;

constexpr std::array<Setting, 8> kControlSettings{kExposure2012, kContrast2012, kHighlights2012, kShadows2012,
                                                  kWhites2012,   kBlacks2012,   kSaturation,     kVibrance};
constexpr std::array<int32_t, 8> kControlPositions{0, 1, 2, 3, 4, 5, 10, 11};
/// The range of each spoiling, in the order above: what a careless exposure or edit does to a picture.
constexpr std::array<std::pair<int32_t, int32_t>, 8> kSpoilRanges{
    {{-150, 150}, {-50, 50}, {0, 60}, {-60, 0}, {-50, 10}, {-10, 50}, {-40, 10}, {-40, 10}}};

using Spoiling = std::array<int32_t, 8>;

Spoiling DrawSpoiling(std::mt19937& random) {
  Spoiling spoiling{};
  std::uniform_real_distribution<double> unit(0, 1);
  for (size_t i = 0; i < spoiling.size(); ++i) {
    if (unit(random) < 0.3) continue;
    const auto [low, high] = kSpoilRanges[i];
    spoiling[i] = int32_t(std::lround(low + unit(random) * (high - low)));
  }
  return spoiling;
}

test::BytePicture ToBytes(const test::Pixels& pixels) {
  const dng_point size = pixels.area.Size();
  test::BytePicture picture(uint32_t(size.h), uint32_t(size.v), 3);
  for (int32_t y = 0; y < size.v; ++y)
    for (int32_t x = 0; x < size.h; ++x)
      for (uint32_t c = 0; c < 3; ++c)
        picture.At(x, y, c) =
            uint8_t(pixels.Level8(pixels.area.t + y, pixels.area.l + x, std::min(c, pixels.planes - 1)));
  return picture;
}

/// The photograph at analysis size, as the unspoiled picture that every spoiling starts from.
test::BytePicture LoadBase(const std::string& path) {
  const auto negative = test::OpenNegative(path);
  zv_params params = test::SettingsFor(*negative);
  const dng_point full = negative->ComputeScaledSize(params);
  const double scale = double(kSide) / std::max(full.v, full.h);
  const dng_point size(std::max(1, int32_t(std::lround(full.v * scale))),
                       std::max(1, int32_t(std::lround(full.h * scale))));
  return ToBytes(test::Render(*negative, params, {.size = size, .level = negative->LevelCountAtLeast(kSide)}));
}

test::Pixels RenderWith(const zv_negative& negative, const std::array<int32_t, 8>& tones) {
  zv_params params = test::SettingsFor(negative);
  for (size_t i = 0; i < tones.size(); ++i) params.fAdjust[kControlSettings[i]] = tones[i];
  return test::Render(negative, params, {.threads = 1});
}

std::array<double, 3> ToLab(double r, double g, double b) {
  const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  r = linear(r), g = linear(g), b = linear(b);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047, y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double MeanDistance(const test::Pixels& a, const test::Pixels& b) {
  const dng_point size = a.area.Size();
  double sum = 0;
  for (int32_t y = 0; y < size.v; ++y)
    for (int32_t x = 0; x < size.h; ++x) {
      const auto p = ToLab(a(y, x, 0), a(y, x, 1), a(y, x, 2));
      const auto q =
          ToLab(b(a.area.t + y, b.area.l + x, 0), b(b.area.t + y, b.area.l + x, 1), b(b.area.t + y, b.area.l + x, 2));
      sum += std::sqrt(std::pow(p[0] - q[0], 2) + std::pow(p[1] - q[1], 2) + std::pow(p[2] - q[2], 2));
    }
  return sum / (double(size.v) * size.h);
}

/// One spoiled picture: the features of every network, with the controls before each at their restoring values.
struct Sample {
  std::array<std::vector<float>, 8> fFeatures;
  std::array<double, 8> fTargets;
};

Sample MakeSample(const zv_negative& spoiled, const Spoiling& spoiling) {
  RendererFotokern renderer("fotokern");
  zv_params params = test::SettingsFor(spoiled);
  Sample sample;
  if (renderer.Analyze(&spoiled, &params.fAdjust, params.fCrop, 1) != 0 || renderer.Prepare(nullptr, 128, 128) != 0)
    throw std::runtime_error("a spoiled picture could not be analysed");
  std::vector<int32_t> tones(kToneCount, 0);
  for (size_t i = 0; i < kControlPositions.size(); ++i) {
    const int32_t p = kControlPositions[i];
    sample.fFeatures[i] = renderer.RenderTrials(p, tones);
    int32_t target = -spoiling[i];
    if (p == 0) target -= renderer.GetExposureBias();
    target = ClampTone(p, target);
    sample.fTargets[i] = target / double(ToneScale(p));
    tones[p] = target;
  }
  return sample;
}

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

double Evaluate(const Trainee& net, const std::vector<float>& x) {
  const int32_t sizes[] = {net.fInputs, kHiddenSize, kHiddenSize, 1};
  std::vector<double> a(x.size());
  for (size_t i = 0; i < x.size(); ++i) a[i] = (x[i] - net.fMean[i]) * net.fScale[i];
  for (int32_t l = 0; l < 3; ++l) {
    std::vector<double> next(size_t(sizes[l + 1]));
    for (int32_t j = 0; j < sizes[l + 1]; ++j) {
      double s = net.fB[l][j];
      for (int32_t i = 0; i < sizes[l]; ++i) s += net.fW[l][size_t(j) * sizes[l] + i] * a[i];
      next[j] = l < 2 ? 1 / (1 + std::exp(-s)) : s;
    }
    a = std::move(next);
  }
  return a[0];
}

/// Trains on the first samples and stops at the epoch that does best on the last `validation` ones, which come from
/// pictures of their own; returns the rms error on those.
double Train(Trainee& net, const std::vector<std::vector<float>>& all, const std::vector<double>& allTargets,
             size_t validation, std::mt19937& random) {
  const std::vector<std::vector<float>> xs(all.begin(), all.end() - validation);
  const std::vector<double> ys(allTargets.begin(), allTargets.end() - validation);
  const auto validationError = [&] {
    double sum = 0;
    for (size_t k = xs.size(); k < all.size(); ++k) sum += std::pow(Evaluate(net, all[k]) - allTargets[k], 2);
    return std::sqrt(sum / double(validation));
  };
  double bestError = 1e300;
  const size_t n = xs.size(), d = size_t(net.fInputs);
  net.fMean.assign(d, 0);
  net.fScale.assign(d, 0);
  for (const auto& x : xs)
    for (size_t i = 0; i < d; ++i) net.fMean[i] += x[i] / double(n);
  for (const auto& x : xs)
    for (size_t i = 0; i < d; ++i) net.fScale[i] += std::pow(x[i] - net.fMean[i], 2) / double(n);
  // A feature that never varies here, such as the exposure data that these pictures lack or the flag of raw data,
  // teaches nothing and must not weigh in where it does vary: amplified as the others are, its first different
  // value would swamp the network.
  for (double& s : net.fScale) s = s < 1e-10 ? 0 : 1 / std::max(std::sqrt(s), 0.01);
  Trainee best = net;

  const int32_t sizes[] = {int32_t(d), kHiddenSize, kHiddenSize, 1};
  std::array<std::vector<double>, 3> mW, vW, mB, vB;
  for (int32_t l = 0; l < 3; ++l) {
    mW[l].assign(net.fW[l].size(), 0), vW[l].assign(net.fW[l].size(), 0);
    mB[l].assign(net.fB[l].size(), 0), vB[l].assign(net.fB[l].size(), 0);
  }
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  constexpr int32_t kEpochs = 120, kBatch = 32;
  constexpr double kRate = 0.001, kDecay = 2e-2;
  int64_t step = 0;
  double loss = 0;
  for (int32_t epoch = 0; epoch < kEpochs; ++epoch) {
    std::shuffle(order.begin(), order.end(), random);
    loss = 0;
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
        const double error = a[3][0] - ys[order[k]];
        loss += error * error;
        std::vector<double> delta{2 * error};
        for (int32_t l = 2; l >= 0; --l) {
          std::vector<double> below(size_t(sizes[l]), 0);
          for (int32_t j = 0; j < sizes[l + 1]; ++j) {
            gB[l][j] += delta[j];
            for (int32_t i = 0; i < sizes[l]; ++i) {
              gW[l][size_t(j) * sizes[l] + i] += delta[j] * a[l][i];
              below[i] += delta[j] * net.fW[l][size_t(j) * sizes[l] + i];
            }
          }
          if (l > 0)
            for (int32_t i = 0; i < sizes[l]; ++i) below[i] *= a[l][i] * (1 - a[l][i]);
          delta = std::move(below);
        }
      }
      ++step;
      const double count = double(end - start), b1 = 0.9, b2 = 0.999;
      const auto update = [&](std::vector<double>& w, std::vector<double>& g, std::vector<double>& m,
                              std::vector<double>& v, bool decay) {
        for (size_t i = 0; i < w.size(); ++i) {
          const double grad = g[i] / count + (decay ? kDecay * w[i] : 0);
          m[i] = b1 * m[i] + (1 - b1) * grad;
          v[i] = b2 * v[i] + (1 - b2) * grad * grad;
          const double mh = m[i] / (1 - std::pow(b1, double(step))), vh = v[i] / (1 - std::pow(b2, double(step)));
          w[i] -= kRate * mh / (std::sqrt(vh) + 1e-8);
        }
      };
      for (int32_t l = 0; l < 3; ++l)
        update(net.fW[l], gW[l], mW[l], vW[l], true), update(net.fB[l], gB[l], mB[l], vB[l], false);
    }
    if (const double error = validationError(); error < bestError) bestError = error, best = net;
  }
  net = best;
  return bestError;
}

/// The engine's layers: the input normalisation folded into the first.
std::array<std::pair<std::vector<float>, std::vector<float>>, 3> Export(const Trainee& net) {
  std::array<std::pair<std::vector<float>, std::vector<float>>, 3> layers;
  for (int32_t l = 0; l < 3; ++l) {
    const size_t outputs = net.fB[l].size(), inputs = net.fW[l].size() / outputs;
    for (size_t j = 0; j < outputs; ++j) {
      double bias = net.fB[l][j];
      for (size_t i = 0; i < inputs; ++i) {
        double w = net.fW[l][j * inputs + i];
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
    std::snprintf(text, sizeof text, "%.9ef", values[i]);
    out << (i % 6 == 0 ? "\n    " : " ") << text << (i + 1 < values.size() ? "," : "");
  }
  out << "};\n";
}

template <class Work>
void InParallel(size_t count, Work work) {
  std::vector<std::thread> workers;
  std::atomic<size_t> next = 0;
  for (int32_t w = 0; w < kWorkers; ++w)
    workers.emplace_back([&] {
      for (size_t i; (i = next++) < count;) work(i);
    });
  for (std::thread& worker : workers) worker.join();
}

/// The picture, then auto fix with the engine's own choice of method, then the trained renderer's proposal.
void Look(const std::filesystem::path& folder, const std::vector<std::string>& paths) {
  CreatePhotoAINetwork();
  for (const std::string& path : paths) {
    const auto negative = test::MakeTestNegative(LoadBase(path));
    zv_host host;
    zv_params params = test::SettingsFor(*negative);
    negative->ResolveWhiteBalance(host, params.fAdjust);
    zv_adjust_params fixed = params.fAdjust, trained = params.fAdjust;
    ComputeAutoTone(host, *negative, {}, fixed, params.fCrop);
    RendererFotokern renderer("fotokern");
    if (renderer.Analyze(negative.get(), &params.fAdjust, params.fCrop, 1) == 0) renderer.ApplyToParams(host, trained);
    std::array<test::Pixels, 3> renders;
    for (int32_t k = 0; k < 3; ++k) {
      std::array<int32_t, 8> tones{};
      const zv_adjust_params& adjust = k == 1 ? fixed : trained;
      for (size_t i = 0; i < tones.size() && k > 0; ++i) tones[i] = adjust.fValues[kControlSettings[i]];
      renders[k] = RenderWith(*negative, tones);
      std::printf("%s %s:", std::filesystem::path(path).filename().c_str(),
                  k == 0   ? "none"
                  : k == 1 ? "auto fix"
                           : "trained");
      for (const int32_t t : tones) std::printf(" %d", t);
      std::printf("\n");
    }
    const dng_point size = renders[0].area.Size();
    const test::Pixels strip(dng_rect(dng_point(size.v, 3 * size.h)), 3, [&](int32_t row, int32_t col, uint32_t plane) {
      return double(renders[col / size.h](row, col % size.h, plane));
    });
    test::WritePicture(folder / (std::filesystem::path(path).stem().string() + ".png"), strip);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string_view(argv[1]) == "--look") {
    Look(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    return 0;
  }
  if (argc < 5) {
    std::cerr << "usage: tone_trainer <weights.cpp> <report.txt> <picture>...\n";
    return 2;
  }
  std::vector<std::string> paths(argv + 3, argv + argc);
  std::sort(paths.begin(), paths.end());
  std::mt19937 random(kSeed);
  std::shuffle(paths.begin(), paths.end(), random);
  const size_t held = paths.size() / 3;
  const std::vector<std::string> checked(paths.begin(), paths.begin() + held),
      trained(paths.begin() + held, paths.end());

  std::vector<test::BytePicture> bases(paths.size());
  InParallel(paths.size(), [&](size_t i) { bases[i] = LoadBase(paths[i]); });
  std::cerr << "loaded " << paths.size() << " pictures\n";

  // Every spoiling is drawn up front, so that the figures do not depend on the order the workers take them.
  std::vector<std::vector<Spoiling>> spoilings(paths.size());
  for (size_t i = 0; i < paths.size(); ++i)
    for (int32_t k = 0; k < (i < held ? kCheckSpoilings : kTrainSpoilings); ++k)
      spoilings[i].push_back(DrawSpoiling(random));

  // The last fifth of the training pictures only decides when training stops.
  const size_t validationSamples = std::max<size_t>(1, trained.size() / 5) * kTrainSpoilings;
  std::vector<Sample> samples(trained.size() * kTrainSpoilings);
  std::atomic<size_t> rendered = 0;
  InParallel(samples.size(), [&](size_t s) {
    const size_t i = held + s / kTrainSpoilings;
    const auto base = test::MakeTestNegative(bases[i]);
    const auto spoiled = test::MakeTestNegative(ToBytes(RenderWith(*base, spoilings[i][s % kTrainSpoilings])));
    samples[s] = MakeSample(*spoiled, spoilings[i][s % kTrainSpoilings]);
    if (const size_t done = ++rendered; done % 500 == 0) std::cerr << "rendered " << done << " samples\n";
  });
  std::cerr << "rendered " << samples.size() << " training samples\n";

  std::ofstream report(argv[2]);
  report << "seed " << kSeed << "\n";
  for (const auto& path : trained) report << "trained " << std::filesystem::path(path).filename().string() << "\n";
  for (const auto& path : checked) report << "held aside " << std::filesystem::path(path).filename().string() << "\n";

  std::ofstream weights(argv[1]);
  weights << "// Generated by tools/tone_trainer from the pictures, seed and errors in tone_weights.txt: do not edit.\n"
             "#include \"stages/automatic/ai/renderer.h\"\n#include \"stages/automatic/ai/tone_network.h\"\n\n"
             "namespace photo_ai {\n\nnamespace {\n\n";
  Network network;
  for (size_t c = 0; c < kControlPositions.size(); ++c) {
    const int32_t p = kControlPositions[c];
    std::vector<std::vector<float>> xs;
    std::vector<double> ys;
    for (const Sample& sample : samples) xs.push_back(sample.fFeatures[c]), ys.push_back(sample.fTargets[c]);
    Trainee net(int32_t(xs[0].size()), random);
    const double error = Train(net, xs, ys, validationSamples, random);
    report << "network " << p << " rms error on the validation pictures " << error * ToneScale(p) << "\n";
    std::cerr << "network " << p << " rms " << error * ToneScale(p) << "\n";
    const auto layers = Export(net);
    for (int32_t l = 0; l < 3; ++l) {
      WriteArray(weights, "kWeights" + std::to_string(p) + "_" + std::to_string(l), layers[l].first);
      WriteArray(weights, "kBias" + std::to_string(p) + "_" + std::to_string(l), layers[l].second);
      network.SetLayer(p, l, layers[l].first, layers[l].second);
    }
  }

  // The held-aside photographs, each under its spoilings: how near each method brings them back.
  struct Distances {
    double fNone = 0, fStatistics = 0, fTrained = 0, fUndone = 0;
  };
  std::vector<Distances> distances(held * kCheckSpoilings);
  InParallel(distances.size(), [&](size_t s) {
    const size_t i = s / kCheckSpoilings;
    const Spoiling& spoiling = spoilings[i][s % kCheckSpoilings];
    const auto base = test::MakeTestNegative(bases[i]);
    const test::Pixels original = RenderWith(*base, {});
    const auto spoiled = test::MakeTestNegative(ToBytes(RenderWith(*base, spoiling)));
    zv_host host;
    zv_params params = test::SettingsFor(*spoiled);
    spoiled->ResolveWhiteBalance(host, params.fAdjust);
    const auto corrected = [&](const zv_adjust_params& adjust) {
      std::array<int32_t, 8> tones{};
      for (size_t k = 0; k < tones.size(); ++k) tones[k] = adjust.fValues[kControlSettings[k]];
      return MeanDistance(RenderWith(*spoiled, tones), original);
    };
    Distances& d = distances[s];
    d.fNone = MeanDistance(RenderWith(*spoiled, {}), original);
    // What the networks are taught: each control set against its spoiling.
    std::array<int32_t, 8> undone{};
    for (size_t k = 0; k < undone.size(); ++k) undone[k] = ClampTone(kControlPositions[k], -spoiling[k]);
    d.fUndone = MeanDistance(RenderWith(*spoiled, undone), original);
    zv_adjust_params statistics = params.fAdjust;
    ComputeAutoTone(host, *spoiled, {.fMethod = 0}, statistics, params.fCrop);
    d.fStatistics = corrected(statistics);
    // The trained renderer with the networks just made, as the engine would run it.
    RendererFotokern renderer("fotokern");
    zv_adjust_params trainedAdjust = params.fAdjust;
    renderer.Analyze(spoiled.get(), &params.fAdjust, params.fCrop, 1);
    const std::vector<int32_t> tones = [&] {
      std::vector<int32_t> result(kToneCount, 0);
      if (renderer.Prepare(nullptr, 128, 128) != 0) return result;
      std::vector<float> hidden;
      for (const int32_t p : std::array<int32_t, 8>{0, 1, 2, 3, 4, 5, 10, 11}) {
        result[p] = ClampTone(p, network.Predict(renderer.RenderTrials(p, result), {&p, 1}, hidden).at(0));
      }
      result[0] = ClampTone(0, result[0] + renderer.GetExposureBias());
      return result;
    }();
    renderer.WriteParamValues(tones, trainedAdjust);
    d.fTrained = corrected(trainedAdjust);
  });
  Distances mean;
  int32_t beatsNone = 0, beatsStatistics = 0;
  for (const Distances& d : distances) {
    mean.fNone += d.fNone / distances.size();
    mean.fStatistics += d.fStatistics / distances.size();
    mean.fTrained += d.fTrained / distances.size();
    mean.fUndone += d.fUndone / distances.size();
    beatsNone += d.fTrained < d.fNone;
    beatsStatistics += d.fTrained < d.fStatistics;
  }
  const bool preferred = mean.fTrained < mean.fStatistics && mean.fTrained < mean.fNone &&
                         beatsStatistics * 4 >= int32_t(distances.size()) * 3 &&
                         beatsNone * 4 >= int32_t(distances.size()) * 3;
  char line[256];
  std::snprintf(
      line, sizeof line,
      "held-aside check: %zu cases; mean CIELAB distance none %.3f, statistics %.3f, trained %.3f, the taught "
      "values %.3f; trained nearer than none in %d, than statistics in %d\nauto fix uses the %s method\n",
      distances.size(), mean.fNone, mean.fStatistics, mean.fTrained, mean.fUndone, beatsNone, beatsStatistics,
      preferred ? "trained" : "statistical");
  report << line;
  std::cerr << line;

  // The self-test's expectations: what these weights give on its fixed features.
  std::vector<int32_t> expected(kToneCount, 0);
  std::vector<float> hidden;
  for (const ToneControl& control : TrainedControls())
    expected[control.fPosition] =
        network
            .Predict(SelfTestFeatures(kFeatureCount * int32_t(control.fTrials.size())), {&control.fPosition, 1}, hidden)
            .at(0);

  weights << "\nconstexpr WeightTable kTables[] = {\n";
  for (const int32_t p : kControlPositions)
    weights << "    {" << p << ", {kWeights" << p << "_0, kWeights" << p << "_1, kWeights" << p << "_2}, {kBias" << p
            << "_0, kBias" << p << "_1, kBias" << p << "_2}},\n";
  weights << "};\n\n}  // namespace\n\nstd::span<const WeightTable> BuiltInWeights() { return kTables; }\n\n"
          << "const bool kBuiltInWeightsPreferred = " << (preferred ? "true" : "false") << ";\n\n"
          << "std::vector<int32_t> ExpectedSelfTestValues() { return {";
  for (int32_t p = 0; p < kToneCount; ++p) weights << expected[p] << (p + 1 < kToneCount ? ", " : "");
  weights << "}; }\n\n}  // namespace photo_ai\n";
  return 0;
}
