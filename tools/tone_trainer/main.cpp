// Trains the auto-tone networks by restoration: each photograph is spoiled by random known tone settings, rendered
// through the trained renderer's own trials, and each network learns the value of its control that undoes the
// spoiling. A third of the photographs is held aside and only measured: the mean CIELAB distance to the unspoiled
// picture after no correction, after the statistical method and after the trained one.
//
//   tone_trainer <weights.cpp> <report.txt> <picture>...   then clang-format-19 -i <weights.cpp>
//   tone_trainer --check <picture>...   the built-in weights measured again on the same held-aside cases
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
constexpr int32_t kTrainSpoilings = 150;
constexpr int32_t kCheckSpoilings = 20;
constexpr int32_t kWorkers = 3;

constexpr std::array<Setting, 8> kControlSettings{kExposure2012, kContrast2012, kHighlights2012, kShadows2012,
                                                  kWhites2012,   kBlacks2012,   kSaturation,     kVibrance};
constexpr std::array<int32_t, 8> kControlPositions{0, 1, 2, 3, 4, 5, 10, 11};
/// How far each spoiling goes either way, in the order above: what a careless exposure or edit does to a picture.
/// Each range is centred on 0, so that a network that has learned nothing proposes nothing.
constexpr std::array<int32_t, 8> kSpoilReach{150, 50, 60, 60, 40, 40, 40, 40};
/// The share of spoilings that leave a control alone.
constexpr double kUntouched = 0.3;

using Spoiling = std::array<int32_t, 8>;

Spoiling DrawSpoiling(std::mt19937& random) {
  Spoiling spoiling{};
  std::uniform_real_distribution<double> unit(0, 1);
  for (size_t i = 0; i < spoiling.size(); ++i) {
    if (unit(random) < kUntouched) continue;
    spoiling[i] = int32_t(std::lround((2 * unit(random) - 1) * kSpoilReach[i]));
  }
  return spoiling;
}

/// A training photograph seen anew: part of it, perhaps mirrored. The analysis renders fit any part to the same
/// square, so a smaller part is also a picture at a larger scale.
struct Variant {
  bool fMirrored = false;
  double fTop = 0, fLeft = 0, fHeight = 1, fWidth = 1;
};

Variant DrawVariant(std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  Variant variant;
  variant.fMirrored = unit(random) < 0.5;
  if (unit(random) < 0.25) return variant;
  variant.fHeight = 0.55 + 0.45 * unit(random);
  variant.fWidth = 0.55 + 0.45 * unit(random);
  variant.fTop = (1 - variant.fHeight) * unit(random);
  variant.fLeft = (1 - variant.fWidth) * unit(random);
  return variant;
}

test::BytePicture Apply(const Variant& variant, const test::BytePicture& base) {
  const auto at = [](uint32_t side, double share) { return uint32_t(std::lround(side * share)); };
  const uint32_t top = at(base.height, variant.fTop), left = at(base.width, variant.fLeft);
  const uint32_t height = std::max(1u, at(base.height, variant.fHeight));
  const uint32_t width = std::max(1u, at(base.width, variant.fWidth));
  test::BytePicture picture(width, height, base.channels);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (uint32_t c = 0; c < base.channels; ++c)
        picture.At(x, y, c) = base.At(left + (variant.fMirrored ? width - 1 - x : x), top + y, c);
  return picture;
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

/// Trains on the first samples with the given weight decay and stops at the epoch that does best on the last
/// `validation` ones, which come from pictures of their own; returns the rms error on those.
double Train(Trainee& net, const std::vector<std::vector<float>>& all, const std::vector<double>& allTargets,
             size_t validation, double decayRate, std::mt19937& random) {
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
  constexpr double kRate = 0.001;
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
          const double grad = g[i] / count + (decay ? decayRate * w[i] : 0);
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

/// The photographs in the order that decides which are held aside: the first third.
struct Photographs {
  std::vector<std::string> fPaths;
  size_t fHeld = 0;
  std::vector<test::BytePicture> fBases;
};

Photographs LoadPhotographs(std::vector<std::string> paths, std::mt19937& random) {
  std::sort(paths.begin(), paths.end());
  std::shuffle(paths.begin(), paths.end(), random);
  Photographs photographs{paths, paths.size() / 3, std::vector<test::BytePicture>(paths.size())};
  InParallel(paths.size(), [&](size_t i) { photographs.fBases[i] = LoadBase(paths[i]); });
  std::cerr << "loaded " << paths.size() << " pictures\n";
  return photographs;
}

/// How near each method brings the held-aside photographs back, each under its spoilings.
struct Check {
  struct Distances {
    double fNone = 0, fStatistics = 0, fTrained = 0, fUndone = 0;
  };
  std::vector<Distances> fCases;
  Distances fMean;
  int32_t fTrainedBeatsNone = 0, fTrainedBeatsStatistics = 0, fStatisticsBeatsNone = 0;

  /// The trained networks are used when they bring the pictures nearer than the statistics do, on average and in
  /// most cases, and leave them nearer on average than no correction does: they must make no picture worse on the
  /// whole.
  bool TrainedPreferred() const {
    const auto most = [this](int32_t count) { return count * 4 >= int32_t(fCases.size()) * 3; };
    return fMean.fTrained < fMean.fStatistics && fMean.fTrained < fMean.fNone && most(fTrainedBeatsStatistics);
  }

  std::string Summary() const {
    char line[512];
    std::snprintf(line, sizeof line,
                  "held-aside check: %zu cases; mean CIELAB distance none %.3f, statistics %.3f, trained %.3f, the "
                  "taught values %.3f; trained nearer than none in %d, than statistics in %d; statistics nearer "
                  "than none in %d\nauto fix uses the %s method\n",
                  fCases.size(), fMean.fNone, fMean.fStatistics, fMean.fTrained, fMean.fUndone, fTrainedBeatsNone,
                  fTrainedBeatsStatistics, fStatisticsBeatsNone, TrainedPreferred() ? "trained" : "statistical");
    return line;
  }
};

Check CheckHeldAside(const Network& network, const Photographs& photographs,
                     const std::vector<std::vector<Spoiling>>& spoilings) {
  Check check;
  check.fCases.resize(photographs.fHeld * kCheckSpoilings);
  InParallel(check.fCases.size(), [&](size_t s) {
    const size_t i = s / kCheckSpoilings;
    const Spoiling& spoiling = spoilings[i][s % kCheckSpoilings];
    const auto base = test::MakeTestNegative(photographs.fBases[i]);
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
    Check::Distances& d = check.fCases[s];
    d.fNone = MeanDistance(RenderWith(*spoiled, {}), original);
    // What the networks are taught: each control set against its spoiling.
    std::array<int32_t, 8> undone{};
    for (size_t k = 0; k < undone.size(); ++k) undone[k] = ClampTone(kControlPositions[k], -spoiling[k]);
    d.fUndone = MeanDistance(RenderWith(*spoiled, undone), original);
    zv_adjust_params statistics = params.fAdjust;
    ComputeAutoTone(host, *spoiled, {.fMethod = 0}, statistics, params.fCrop);
    d.fStatistics = corrected(statistics);
    // The trained renderer with the given networks, as the engine would run it.
    RendererFotokern renderer("fotokern");
    zv_adjust_params trainedAdjust = params.fAdjust;
    renderer.Analyze(spoiled.get(), &params.fAdjust, params.fCrop, 1);
    const std::vector<int32_t> tones = [&] {
      std::vector<int32_t> result(kToneCount, 0);
      if (renderer.Prepare(nullptr, 128, 128) != 0) return result;
      std::vector<float> hidden;
      for (const int32_t p : kControlPositions) {
        result[p] = ClampTone(p, network.Predict(renderer.RenderTrials(p, result), {&p, 1}, hidden).at(0));
      }
      result[0] = ClampTone(0, result[0] + renderer.GetExposureBias());
      return result;
    }();
    renderer.WriteParamValues(tones, trainedAdjust);
    d.fTrained = corrected(trainedAdjust);
  });
  for (const Check::Distances& d : check.fCases) {
    const double n = double(check.fCases.size());
    check.fMean.fNone += d.fNone / n;
    check.fMean.fStatistics += d.fStatistics / n;
    check.fMean.fTrained += d.fTrained / n;
    check.fMean.fUndone += d.fUndone / n;
    check.fTrainedBeatsNone += d.fTrained < d.fNone;
    check.fTrainedBeatsStatistics += d.fTrained < d.fStatistics;
    check.fStatisticsBeatsNone += d.fStatistics < d.fNone;
  }
  return check;
}

/// Every spoiling and variant is drawn up front, so that the figures do not depend on the order the workers take
/// them. The held-aside photographs are seen as they are.
struct Draws {
  std::vector<std::vector<Spoiling>> fSpoilings;
  std::vector<std::vector<Variant>> fVariants;
};

Draws DrawAll(const Photographs& photographs, std::mt19937& random) {
  Draws draws;
  draws.fSpoilings.resize(photographs.fPaths.size());
  draws.fVariants.resize(photographs.fPaths.size());
  for (size_t i = 0; i < photographs.fPaths.size(); ++i) {
    const bool held = i < photographs.fHeld;
    for (int32_t k = 0; k < (held ? kCheckSpoilings : kTrainSpoilings); ++k) {
      draws.fSpoilings[i].push_back(DrawSpoiling(random));
      draws.fVariants[i].push_back(held ? Variant{} : DrawVariant(random));
    }
  }
  return draws;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string_view(argv[1]) == "--look") {
    Look(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    return 0;
  }
  std::mt19937 random(kSeed);
  if (argc >= 3 && std::string_view(argv[1]) == "--check") {
    // The built-in weights, measured on the same held-aside photographs and spoilings as when they were made.
    const Photographs photographs = LoadPhotographs(std::vector<std::string>(argv + 2, argv + argc), random);
    const Draws draws = DrawAll(photographs, random);
    CreatePhotoAINetwork();
    std::cout << CheckHeldAside(*SharedNetwork(), photographs, draws.fSpoilings).Summary();
    return 0;
  }
  if (argc < 5) {
    std::cerr << "usage: tone_trainer <weights.cpp> <report.txt> <picture>...\n"
                 "       tone_trainer --check <picture>...\n"
                 "       tone_trainer --look <folder> <picture>...\n";
    return 2;
  }
  const Photographs photographs = LoadPhotographs(std::vector<std::string>(argv + 3, argv + argc), random);
  const size_t held = photographs.fHeld, trainedCount = photographs.fPaths.size() - held;
  const Draws draws = DrawAll(photographs, random);

  // The last fifth of the training pictures only decides when training stops and how strong the decay is.
  const size_t validationSamples = std::max<size_t>(1, trainedCount / 5) * kTrainSpoilings;
  std::vector<Sample> samples(trainedCount * kTrainSpoilings);
  std::atomic<size_t> rendered = 0;
  InParallel(samples.size(), [&](size_t s) {
    const size_t i = held + s / kTrainSpoilings, k = s % kTrainSpoilings;
    const auto base = test::MakeTestNegative(Apply(draws.fVariants[i][k], photographs.fBases[i]));
    const auto spoiled = test::MakeTestNegative(ToBytes(RenderWith(*base, draws.fSpoilings[i][k])));
    samples[s] = MakeSample(*spoiled, draws.fSpoilings[i][k]);
    if (const size_t done = ++rendered; done % 500 == 0) std::cerr << "rendered " << done << " samples\n";
  });
  std::cerr << "rendered " << samples.size() << " training samples\n";

  std::ofstream report(argv[2]);
  report << "seed " << kSeed << "\n";
  report << "spoilings: each control untouched in " << kUntouched << " of them, else uniform within";
  for (size_t k = 0; k < kSpoilReach.size(); ++k) report << (k ? ", " : " ") << "+-" << kSpoilReach[k];
  report << "; " << kTrainSpoilings << " a training photograph, each of a part of it, perhaps mirrored; "
         << kCheckSpoilings << " a held-aside one\n";
  for (size_t i = 0; i < photographs.fPaths.size(); ++i) {
    report << (i < held                                                              ? "held aside "
               : i < photographs.fPaths.size() - validationSamples / kTrainSpoilings ? "trained "
                                                                                     : "validation ")
           << std::filesystem::path(photographs.fPaths[i]).filename().string() << "\n";
  }

  std::ofstream weights(argv[1]);
  weights << "// Generated by tools/tone_trainer from the pictures, seed and errors in tone_weights.txt: do not edit.\n"
             "#include \"stages/automatic/ai/renderer.h\"\n#include \"stages/automatic/ai/tone_network.h\"\n\n"
             "namespace photo_ai {\n\nnamespace {\n\n";
  Network network;
  constexpr std::array<double, 3> kDecays{1e-2, 3e-2, 1e-1};
  for (size_t c = 0; c < kControlPositions.size(); ++c) {
    const int32_t p = kControlPositions[c];
    std::vector<std::vector<float>> xs;
    std::vector<double> ys;
    for (const Sample& sample : samples) xs.push_back(sample.fFeatures[c]), ys.push_back(sample.fTargets[c]);
    // One network for each decay, each from a seed of its own; the one that does best on the validation pictures
    // stays.
    std::vector<Trainee> nets;
    std::vector<std::mt19937> randoms;
    for (size_t k = 0; k < kDecays.size(); ++k) {
      randoms.emplace_back(kSeed + 100 * uint32_t(p) + uint32_t(k));
      nets.emplace_back(int32_t(xs[0].size()), randoms.back());
    }
    std::vector<double> errors(kDecays.size());
    InParallel(kDecays.size(),
               [&](size_t k) { errors[k] = Train(nets[k], xs, ys, validationSamples, kDecays[k], randoms[k]); });
    const size_t best = size_t(std::min_element(errors.begin(), errors.end()) - errors.begin());
    double trainingError = 0;
    for (size_t k = 0; k + validationSamples < xs.size(); ++k)
      trainingError += std::pow(Evaluate(nets[best], xs[k]) - ys[k], 2);
    trainingError = std::sqrt(trainingError / double(xs.size() - validationSamples));
    double spread = 0;
    for (size_t k = xs.size() - validationSamples; k < xs.size(); ++k) spread += ys[k] * ys[k];
    spread = std::sqrt(spread / double(validationSamples));
    // A network that does no better than proposing nothing would only add its noise to every picture.
    const bool useless = errors[best] >= spread;
    if (useless) {
      std::fill(nets[best].fW[2].begin(), nets[best].fW[2].end(), 0);
      std::fill(nets[best].fB[2].begin(), nets[best].fB[2].end(), 0);
    }
    report << "network " << p << " weight decay " << kDecays[best] << "; rms error on the validation pictures "
           << errors[best] * ToneScale(p) << " (proposing nothing " << spread * ToneScale(p) << "), on the trained "
           << trainingError * ToneScale(p) << (useless ? "; proposes nothing" : "") << "\n";
    std::cerr << "network " << p << " decay " << kDecays[best] << " rms " << errors[best] * ToneScale(p) << " of "
              << spread * ToneScale(p) << "\n";
    const auto layers = Export(nets[best]);
    for (int32_t l = 0; l < 3; ++l) {
      WriteArray(weights, "kWeights" + std::to_string(p) + "_" + std::to_string(l), layers[l].first);
      WriteArray(weights, "kBias" + std::to_string(p) + "_" + std::to_string(l), layers[l].second);
      network.SetLayer(p, l, layers[l].first, layers[l].second);
    }
  }

  const Check check = CheckHeldAside(network, photographs, draws.fSpoilings);
  report << check.Summary();
  std::cerr << check.Summary();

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
          << "const bool kBuiltInWeightsPreferred = " << (check.TrainedPreferred() ? "true" : "false") << ";\n\n"
          << "std::vector<int32_t> ExpectedSelfTestValues() { return {";
  for (int32_t p = 0; p < kToneCount; ++p) weights << expected[p] << (p + 1 < kToneCount ? ", " : "");
  weights << "}; }\n\n}  // namespace photo_ai\n";
  return 0;
}
