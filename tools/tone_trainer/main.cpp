// Trains the auto-tone networks by restoration: each photograph is spoiled by random known tone settings, rendered
// through the trained renderer's own trials, and each network learns the value of its control that undoes the
// spoiling. The networks are trained one after another in the renderer's order. A third of the photographs is held
// aside and only measured, once, at the end: the mean CIELAB distance to the unspoiled picture after no correction,
// after the statistical method and after the trained one. Every choice of training is made by cross-validation on the
// rest: each fold of photographs is measured as the held-aside ones are, with networks trained on the other folds.
//
//   tone_trainer <weights.cpp> <report.txt> <picture>...   then clang-format-19 -i <weights.cpp>
//   tone_trainer --explore <report.txt> <picture>...   the cross-validation alone
//   tone_trainer --check <picture>...   the built-in weights measured again on the same held-aside cases
//   tone_trainer --look <folder> <picture>...   each picture before and after auto fix, side by side, as PPM
//
// The pictures are those of tone_photographs.txt, the repository's photographs and Kodak pictures and the
// illustrator's pictures; their order, and with it the split, follows their file names alone.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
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
/// The photographs are loaded at this long side, so that a part of one still has more pixels than a spoiled picture.
constexpr int32_t kBaseSide = 512;
/// The long side of a spoiled picture and of the renders compared with the unspoiled one.
constexpr int32_t kPictureSide = 256;
/// Spoilings of each training photograph. Twice as many, of as many parts, brought fewer validation cases nearer than
/// the statistics: much of the error is a photograph's own, which more cases of the same photographs do not teach.
constexpr int32_t kTrainSpoilings = 150;
constexpr int32_t kCheckSpoilings = 20;
constexpr int32_t kWorkers = 6;
/// The photographs that are not held aside fall into this many folds.
constexpr size_t kFolds = 4;

constexpr std::array<Setting, 8> kControlSettings{kExposure2012, kContrast2012, kHighlights2012, kShadows2012,
                                                  kWhites2012,   kBlacks2012,   kSaturation,     kVibrance};
constexpr std::array<int32_t, 8> kControlPositions{0, 1, 2, 3, 4, 5, 10, 11};
constexpr const char* kControlNames[] = {"exposure", "contrast", "highlights", "shadows",
                                         "whites",   "blacks",   "saturation", "vibrance"};

/// A spoiling moves each control with its chance, in the order of the controls, and at least one; the others stay
/// untouched. A moved control goes at least the first and at most the second distance of its reach either way.
struct SpoilingDistribution {
  std::array<double, 8> fChance;
  std::array<std::array<int32_t, 2>, 8> fReach;
};

/// What the validation and held-aside photographs are measured under: every spoiled picture visibly spoiled, what a
/// careless exposure or edit does to a picture.
constexpr SpoilingDistribution kCheckDistribution{
    {1, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3},
    {{{30, 150}, {20, 50}, {30, 70}, {30, 70}, {20, 50}, {20, 50}, {20, 50}, {20, 50}}}};
/// On what trials each network learns.
enum class Teaching {
  /// The renderer's own at the network's turn: with the values that the networks before it propose.
  kRendererOrder,
  /// With the controls before it at the values that undo their share of the spoiling exactly.
  kExactUndo,
};

/// One way of training, which the cross-validation measures against the others.
struct Candidate {
  const char* fName;
  const SpoilingDistribution* fDistribution;
  Teaching fTeaching;
};

/// The way of training that cross-validation chose before, over spoilings centred on nothing (each control untouched
/// with chance 0.3, otherwise moved evenly up to 150 for the exposure and 40 to 60 for the others) and over teaching
/// each network on exact undoing: each of those three brought fewer validation cases nearer than this one did.
constexpr std::array<Candidate, 1> kCandidates{{
    {"visible spoilings, the renderer's order", &kCheckDistribution, Teaching::kRendererOrder},
}};

/// Each network is trained with each of these weight decays, each kept at the checkpoint of its epochs with the least
/// squared error out of fold.
constexpr std::array<double, 5> kDecays{3e-4, 1e-3, 3e-3, 1e-2, 3e-2};
constexpr int32_t kEpochs = 200, kCheckpointEvery = 5;
/// A proposing network's output is scaled by one of these. Much of a network's error is a fixed error per photograph
/// that it cannot learn from other photographs, and a proposal shrunk towards no correction may bring more pictures
/// nearer than a full one that overshoots; the scale is folded into the output layer, whose output is linear in its
/// weights and bias, so the engine's procedure and shapes stay as they are.
constexpr std::array<double, 7> kStrengths{1, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4};
/// The engine adds the preparation's exposure bias to the exposure network's output, so a scaled output shrinks the
/// exposure towards that guess rather than towards no correction: the exposure network is instead trained on a share
/// of the undoing, the bias taken off, one training for each share.
constexpr std::array<double, 3> kExposureShares{1, 0.85, 0.7};
/// The exposure network's weight decays: each training costs as much as those of the other networks together.
constexpr std::array<size_t, 2> kExposureDecays{2, 3};
/// Each training of the cross-validation starts from this many seeds: the differences between ways of training are
/// about as large as those between the seeds of one.
constexpr size_t kCrossSeeds = 2;

/// The networks that are trained; each then proposes its control only where cross-validation finds that it brings
/// the pictures nearer than proposing nothing does. The others are not trained and propose nothing, and the networks
/// after them are trained on trials without their proposals: with all eight proposing, leaving out the proposals of
/// highlights, shadows, saturation or vibrance brought the validation photographs nearer to the unspoiled ones, or no
/// further, than keeping them.
constexpr std::array<bool, 8> kProposes{true, true, false, false, true, true, false, false};

using Spoiling = std::array<int32_t, 8>;

Spoiling DrawSpoiling(const SpoilingDistribution& distribution, std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  std::array<bool, 8> moved{};
  bool any = false;
  for (size_t i = 0; i < moved.size(); ++i) {
    moved[i] = unit(random) < distribution.fChance[i];
    any = any || moved[i];
  }
  if (!any) moved[std::uniform_int_distribution<size_t>(0, moved.size() - 1)(random)] = true;
  Spoiling spoiling{};
  for (size_t i = 0; i < spoiling.size(); ++i) {
    if (!moved[i]) continue;
    const auto [least, most] = distribution.fReach[i];
    const double reach = least + (most - least) * unit(random);
    spoiling[i] = int32_t(std::lround(unit(random) < 0.5 ? -reach : reach));
  }
  return spoiling;
}

std::string DescribeDistribution(const SpoilingDistribution& distribution) {
  std::ostringstream text;
  for (size_t k = 0; k < distribution.fReach.size(); ++k)
    text << (k ? ", " : "") << kControlNames[k] << " " << distribution.fChance[k] << " " << distribution.fReach[k][0]
         << "-" << distribution.fReach[k][1];
  return text.str();
}

std::string DescribeSpoilings() {
  std::ostringstream text;
  text << "spoilings: each control moved with a chance of its own, at least one (drawn evenly when none is), the "
          "others untouched; a moved one by a distance drawn evenly within a range, either way; cross-validation "
          "and held aside: "
       << DescribeDistribution(kCheckDistribution) << "; training: the same; " << kTrainSpoilings
       << " a training photograph, each of a part of it, perhaps mirrored; " << kCheckSpoilings
       << " a measured one, whole; pictures of long side " << kPictureSide;
  return text.str();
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

/// The size of the settings' picture with its long side made `side`.
dng_point FitSize(const zv_negative& negative, const zv_params& params, int32_t side) {
  const dng_point full = negative.ComputeScaledSize(params);
  const double scale = double(side) / std::max(full.v, full.h);
  return dng_point(std::max(1, int32_t(std::lround(full.v * scale))),
                   std::max(1, int32_t(std::lround(full.h * scale))));
}

/// The photograph at analysis size, as the unspoiled picture that every spoiling starts from.
test::BytePicture LoadBase(const std::string& path) {
  const auto negative = test::OpenNegative(path);
  zv_params params = test::SettingsFor(*negative);
  return ToBytes(
      test::Render(*negative, params,
                   {.size = FitSize(*negative, params, kBaseSide), .level = negative->LevelCountAtLeast(kBaseSide)}));
}

/// The picture with the tone controls set, at the long side of the spoiled pictures.
test::Pixels RenderWith(const zv_negative& negative, const std::array<int32_t, 8>& tones) {
  zv_params params = test::SettingsFor(negative);
  for (size_t i = 0; i < tones.size(); ++i) params.fAdjust[kControlSettings[i]] = tones[i];
  const dng_point size = FitSize(negative, params, kPictureSide);
  return test::Render(negative, params, {.size = size, .threads = 1});
}

std::array<int32_t, 8> ControlsOf(const zv_adjust_params& adjust) {
  std::array<int32_t, 8> tones{};
  for (size_t k = 0; k < tones.size(); ++k) tones[k] = adjust.fValues[kControlSettings[k]];
  return tones;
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
      const auto p =
          ToLab(a(a.area.t + y, a.area.l + x, 0), a(a.area.t + y, a.area.l + x, 1), a(a.area.t + y, a.area.l + x, 2));
      const auto q =
          ToLab(b(b.area.t + y, b.area.l + x, 0), b(b.area.t + y, b.area.l + x, 1), b(b.area.t + y, b.area.l + x, 2));
      sum += std::sqrt(std::pow(p[0] - q[0], 2) + std::pow(p[1] - q[1], 2) + std::pow(p[2] - q[2], 2));
    }
  return sum / (double(size.v) * size.h);
}

/// The trained renderer opened on a picture as auto fix opens it; the negative must outlive it.
struct Analysis {
  zv_host fHost;
  zv_params fParams;
  RendererFotokern fRenderer{"fotokern"};

  explicit Analysis(const zv_negative& negative) : fParams(test::SettingsFor(negative)) {
    negative.ResolveWhiteBalance(fHost, fParams.fAdjust);
    if (fRenderer.Analyze(&negative, &fParams.fAdjust, fParams.fCrop, 1) != 0)
      throw std::runtime_error("a spoiled picture could not be analysed");
  }
};

/// One spoiled training picture, of a part of a photograph.
struct Case {
  test::BytePicture fSpoiled;
  Spoiling fSpoiling{};
  size_t fPhotograph = 0;
  /// The exposure bias of the renderer's preparation, found with the exposure network's trials.
  int32_t fBias = 0;
};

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
int32_t Undoing(const Case& sample, size_t control, double share = 1) {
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

/// Mean and inverse spread of each input over the training samples.
void Normalise(Trainee& net, const std::vector<std::vector<float>>& xs, const std::vector<size_t>& trained) {
  const size_t d = size_t(net.fInputs);
  const double n = double(trained.size());
  net.fMean.assign(d, 0);
  net.fScale.assign(d, 0);
  for (const size_t k : trained)
    for (size_t i = 0; i < d; ++i) net.fMean[i] += xs[k][i] / n;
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
    if ((epoch + 1) % kCheckpointEvery == 0) checkpoints.push_back(net);
  }
  return checkpoints;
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

/// Where the target shows in the trials: the features that follow it most closely on the training samples, and what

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

/// The picture, then the statistical method's proposal, then the trained renderer's; auto fix uses one of the two.
void Look(const std::filesystem::path& folder, const std::vector<std::string>& paths) {
  CreatePhotoAINetwork();
  std::printf("auto fix uses the %s method\n", TrainedWeightsPreferred() ? "trained" : "statistical");
  for (const std::string& path : paths) {
    const auto negative = test::MakeTestNegative(LoadBase(path));
    Analysis analysis(*negative);
    zv_adjust_params statistics = analysis.fParams.fAdjust, trained = analysis.fParams.fAdjust;
    ComputeAutoTone(analysis.fHost, *negative, {.fMethod = 0}, statistics, analysis.fParams.fCrop);
    analysis.fRenderer.ApplyToParams(analysis.fHost, trained);
    std::array<test::Pixels, 3> renders;
    for (int32_t k = 0; k < 3; ++k) {
      const std::array<int32_t, 8> tones =
          k == 0 ? std::array<int32_t, 8>{} : ControlsOf(k == 1 ? statistics : trained);
      renders[k] = RenderWith(*negative, tones);
      std::printf("%s %s:", std::filesystem::path(path).filename().c_str(),
                  k == 0   ? "none"
                  : k == 1 ? "statistics"
                           : "trained");
      for (const int32_t t : tones) std::printf(" %d", t);
      std::printf("\n");
    }
    const dng_point size = renders[0].area.Size();
    const test::Pixels strip(dng_rect(dng_point(size.v, 3 * size.h)), 3, [&](int32_t row, int32_t col, uint32_t plane) {
      return double(renders[col / size.h](row, col % size.h, plane));
    });
    test::WritePicture(folder / (std::filesystem::path(path).stem().string() + ".ppm"), strip);
  }
}

/// The photographs in the order that decides which are held aside, the first third, and the fold of each of the
/// others: the rest falls into `kFolds` runs in that order.
struct Photographs {
  std::vector<std::string> fPaths;
  size_t fHeld = 0;
  std::vector<test::BytePicture> fBases;

  size_t FoldBegin(size_t fold) const { return fHeld + fold * (fPaths.size() - fHeld) / kFolds; }
  size_t FoldOf(size_t photograph) const {
    size_t fold = 0;
    while (FoldBegin(fold + 1) <= photograph) ++fold;
    return fold;
  }
  std::string Name(size_t photograph) const { return std::filesystem::path(fPaths[photograph]).filename().string(); }
};

Photographs LoadPhotographs(std::vector<std::string> paths, std::mt19937& random) {
  const auto name = [](const std::string& path) { return std::filesystem::path(path).filename().string(); };
  std::sort(paths.begin(), paths.end(), [&](const auto& a, const auto& b) { return name(a) < name(b); });
  std::shuffle(paths.begin(), paths.end(), random);
  Photographs photographs{paths, paths.size() / 3, std::vector<test::BytePicture>(paths.size())};
  InParallel(paths.size(), [&](size_t i) { photographs.fBases[i] = LoadBase(paths[i]); });
  std::cerr << "loaded " << paths.size() << " pictures\n";
  return photographs;
}

/// How near each method brings whole photographs back, each under its spoilings.
struct Check {
  struct Distances {
    double fNone = 0, fStatistics = 0, fTrained = 0, fExposureOnly = 0, fUndone = 0;
    /// With the proposal of one control left out, by control; not measured for the exposure.
    std::array<double, 8> fWithout{};
  };
  std::vector<Distances> fCases;
  Distances fMean;
  int32_t fTrainedBeatsNone = 0, fTrainedBeatsStatistics = 0, fStatisticsBeatsNone = 0, fExposureOnlyBeatsNone = 0;

  /// The trained networks are used when they bring the pictures nearer than the statistics do, on average and in
  /// more than half of the cases, and nearer on average than no correction does: of the two methods, the one that
  /// leaves the pictures further from what they were is not the one that auto fix uses.
  bool TrainedPreferred() const {
    return fMean.fTrained < fMean.fStatistics && fMean.fTrained < fMean.fNone &&
           2 * fTrainedBeatsStatistics > int32_t(fCases.size());
  }

  /// The means and counts of the cases.
  void Tally() {
    fMean = {};
    fTrainedBeatsNone = fTrainedBeatsStatistics = fStatisticsBeatsNone = fExposureOnlyBeatsNone = 0;
    for (const Distances& d : fCases) {
      const double n = double(fCases.size());
      fMean.fNone += d.fNone / n;
      fMean.fStatistics += d.fStatistics / n;
      fMean.fTrained += d.fTrained / n;
      fMean.fExposureOnly += d.fExposureOnly / n;
      fMean.fUndone += d.fUndone / n;
      fTrainedBeatsNone += d.fTrained < d.fNone;
      fTrainedBeatsStatistics += d.fTrained < d.fStatistics;
      fStatisticsBeatsNone += d.fStatistics < d.fNone;
      fExposureOnlyBeatsNone += d.fExposureOnly < d.fNone;
    }
  }

  /// How a way of training is judged: by the smaller share of cases that it brings nearer than no correction and
  /// than the statistics, which auto fix asks to be three quarters each; then by its mean distance.
  bool Better(const Check& other) const {
    const auto worse = [](const Check& c) { return std::min(c.fTrainedBeatsNone, c.fTrainedBeatsStatistics); };
    const double share = worse(*this) / double(fCases.size()), otherShare = worse(other) / double(other.fCases.size());
    return share != otherShare ? share > otherShare : fMean.fTrained < other.fMean.fTrained;
  }

  std::string Summary(const char* what) const {
    char line[640];
    const double n = double(fCases.size()) / 100;
    std::snprintf(line, sizeof line,
                  "%s check: %zu cases; mean CIELAB distance none %.3f, statistics %.3f, trained %.3f (its exposure "
                  "alone %.3f), the taught values %.3f; trained nearer than none in %d (%.1f%%), than statistics in "
                  "%d (%.1f%%); statistics nearer than none in %d (%.1f%%); the trained exposure alone nearer than "
                  "none in %d (%.1f%%)\n",
                  what, fCases.size(), fMean.fNone, fMean.fStatistics, fMean.fTrained, fMean.fExposureOnly,
                  fMean.fUndone, fTrainedBeatsNone, fTrainedBeatsNone / n, fTrainedBeatsStatistics,
                  fTrainedBeatsStatistics / n, fStatisticsBeatsNone, fStatisticsBeatsNone / n, fExposureOnlyBeatsNone,
                  fExposureOnlyBeatsNone / n);
    return line;
  }

  /// Each photograph's cases: how often the trained networks bring it nearer than none, and the mean distances.
  std::string ByPhotograph(const Photographs& photographs, size_t begin) const {
    std::ostringstream text;
    text.precision(4);
    for (size_t start = 0; start < fCases.size(); start += kCheckSpoilings) {
      double none = 0, trained = 0;
      int32_t nearer = 0;
      for (size_t k = start; k < start + kCheckSpoilings; ++k) {
        none += fCases[k].fNone / kCheckSpoilings, trained += fCases[k].fTrained / kCheckSpoilings;
        nearer += fCases[k].fTrained < fCases[k].fNone;
      }
      text << "  " << photographs.Name(begin + start / kCheckSpoilings) << ": trained nearer than none in " << nearer
           << " of " << kCheckSpoilings << ", mean none " << none << ", trained " << trained << "\n";
    }
    return text.str();
  }

  /// What each network but the exposure's adds: the figures with its proposal left out.
  std::string Contributions() const {
    std::ostringstream text;
    text.precision(4);
    for (size_t k = 1; k < kControlPositions.size(); ++k) {
      double mean = 0;
      int32_t nearer = 0;
      for (const Distances& d : fCases)
        mean += d.fWithout[k] / double(fCases.size()), nearer += d.fWithout[k] < d.fNone;
      text << "  without the " << kControlNames[k] << " network: mean " << mean << ", nearer than none in " << nearer
           << "\n";
    }
    return text.str();
  }
};

/// Every measured case of the photographs [begin, end): its spoiling, the spoiled picture, the renderer opened on it
/// and the distance to the unspoiled picture of the spoiled one rendered with given tone controls.
template <class Measure>
void ForEachCase(const Photographs& photographs, size_t begin, size_t end,
                 const std::vector<std::vector<Spoiling>>& spoilings, Measure measure) {
  InParallel((end - begin) * kCheckSpoilings, [&](size_t s) {
    const size_t i = begin + s / kCheckSpoilings;
    const Spoiling& spoiling = spoilings[i][s % kCheckSpoilings];
    const auto base = test::MakeTestNegative(photographs.fBases[i]);
    const test::Pixels original = RenderWith(*base, {});
    const auto spoiled = test::MakeTestNegative(ToBytes(RenderWith(*base, spoiling)));
    Analysis analysis(*spoiled);
    const auto distance = [&](const std::array<int32_t, 8>& tones) {
      return MeanDistance(RenderWith(*spoiled, tones), original);
    };
    measure(s, spoiling, *spoiled, analysis, distance);
  });
}

/// The distances of no correction and of the statistical method.
template <class Distance>
void MeasureOthers(Check::Distances& d, const zv_negative& spoiled, Analysis& analysis, const Distance& distance) {
  d.fNone = distance({});
  zv_adjust_params statistics = analysis.fParams.fAdjust;
  ComputeAutoTone(analysis.fHost, spoiled, {.fMethod = 0}, statistics, analysis.fParams.fCrop);
  d.fStatistics = distance(ControlsOf(statistics));
}

/// Whether a network proposes nothing whatever its input: its output layer all zero.
bool Silent(const Network& network, int32_t p) {
  const Layer& layer = network.fEntries[p].fLayers[2];
  const auto zero = [](float v) { return v == 0; };
  return std::all_of(layer.fWeights.begin(), layer.fWeights.end(), zero) &&
         std::all_of(layer.fBias.begin(), layer.fBias.end(), zero);
}

/// The renderer's values after the networks of the first `controls` controls proposed in turn, as the engine runs
/// them, before the exposure bias; none when the preparation fails. A silent network's trials are not rendered: its
/// proposal is 0 whatever they show.
std::optional<std::vector<int32_t>> ProposeInTurn(const Network& network, RendererFotokern& renderer, size_t controls) {
  if (renderer.Prepare(nullptr, 128, 128) != 0) return std::nullopt;
  std::vector<int32_t> tones(kToneCount, 0);
  std::vector<float> hidden;
  for (size_t k = 0; k < controls; ++k) {
    const int32_t p = kControlPositions[k];
    if (!Silent(network, p))
      tones[p] = ClampTone(p, network.Predict(renderer.RenderTrials(p, tones), {&p, 1}, hidden).at(0));
  }
  return tones;
}

/// The control values that auto fix writes for the renderer's values: the exposure after the bias; all zero when the
/// preparation failed.
std::array<int32_t, 8> Written(const Analysis& analysis, const std::optional<std::vector<int32_t>>& proposed) {
  std::vector<int32_t> tones = proposed.value_or(std::vector<int32_t>(kToneCount, 0));
  if (proposed) tones[0] = ClampTone(0, tones[0] + analysis.fRenderer.GetExposureBias());
  zv_adjust_params trained = analysis.fParams.fAdjust;
  analysis.fRenderer.WriteParamValues(tones, trained);
  return ControlsOf(trained);
}

Check CheckPhotographs(const Network& network, const Photographs& photographs, size_t begin, size_t end,
                       const std::vector<std::vector<Spoiling>>& spoilings, bool contributions = false) {
  Check check;
  check.fCases.resize((end - begin) * kCheckSpoilings);
  ForEachCase(
      photographs, begin, end, spoilings,
      [&](size_t s, const Spoiling& spoiling, const zv_negative& spoiled, Analysis& analysis, const auto& distance) {
        Check::Distances& d = check.fCases[s];
        MeasureOthers(d, spoiled, analysis, distance);
        // What the networks are taught: each control set against its spoiling.
        std::array<int32_t, 8> undone{};
        for (size_t k = 0; k < undone.size(); ++k) undone[k] = ClampTone(kControlPositions[k], -spoiling[k]);
        d.fUndone = distance(undone);
        // The trained renderer with the given networks, as the engine would run it.
        const std::array<int32_t, 8> trained =
            Written(analysis, ProposeInTurn(network, analysis.fRenderer, kControlPositions.size()));
        d.fTrained = distance(trained);
        d.fExposureOnly = distance({trained[0]});
        for (size_t k = 1; k < kControlPositions.size() && contributions; ++k) {
          std::array<int32_t, 8> without = trained;
          without[k] = 0;
          d.fWithout[k] = distance(without);
        }
      });
  check.Tally();
  return check;
}

/// The network with the output layer of a position scaled by `strength`, in single precision as the engine holds it.
void Strengthen(Network& network, int32_t p, double strength) {
  const Layer& layer = network.fEntries[p].fLayers[2];
  std::vector<float> weights = layer.fWeights, bias = layer.fBias;
  for (float& w : weights) w = float(w * strength);
  for (float& b : bias) b = float(b * strength);
  network.SetLayer(p, 2, weights, bias);
}

/// The cases of the photographs [begin, end) measured once for each candidate network of control `c`: the networks
/// before it proposing as they are, the same in every candidate, and those after it nothing. One check per candidate.
std::vector<Check> CheckProposals(const std::vector<Network>& candidates, size_t c, const Photographs& photographs,
                                  size_t begin, size_t end, const std::vector<std::vector<Spoiling>>& spoilings) {
  const int32_t p = kControlPositions[c];
  std::vector<Check> checks(candidates.size());
  for (Check& check : checks) check.fCases.resize((end - begin) * kCheckSpoilings);
  ForEachCase(photographs, begin, end, spoilings,
              [&](size_t s, const Spoiling&, const zv_negative& spoiled, Analysis& analysis, const auto& distance) {
                Check::Distances others;
                MeasureOthers(others, spoiled, analysis, distance);
                std::optional<std::vector<int32_t>> tones = ProposeInTurn(candidates[0], analysis.fRenderer, c);
                const std::vector<float> trials =
                    tones ? analysis.fRenderer.RenderTrials(p, *tones) : std::vector<float>();
                // Candidates often agree on a picture: each proposal is rendered once.
                std::map<std::array<int32_t, 8>, double> rendered;
                std::vector<float> hidden;
                for (size_t k = 0; k < candidates.size(); ++k) {
                  if (tones) (*tones)[p] = ClampTone(p, candidates[k].Predict(trials, {&p, 1}, hidden).at(0));
                  const std::array<int32_t, 8> written = Written(analysis, tones);
                  const auto known = rendered.find(written);
                  Check::Distances& d = checks[k].fCases[s];
                  d = others;
                  d.fTrained = known != rendered.end() ? known->second : rendered[written] = distance(written);
                }
              });
  return checks;
}

/// The spoilings of the measured photographs, drawn up front so that the figures do not depend on the order the
/// workers take them: the held-aside ones first, as they were always drawn, then the others from a generator of their
/// own, so that every way of training is measured on the same cases.
std::vector<std::vector<Spoiling>> DrawChecks(const Photographs& photographs, std::mt19937& random) {
  std::vector<std::vector<Spoiling>> spoilings(photographs.fPaths.size());
  for (size_t i = 0; i < photographs.fHeld; ++i)
    for (int32_t k = 0; k < kCheckSpoilings; ++k) spoilings[i].push_back(DrawSpoiling(kCheckDistribution, random));
  std::mt19937 others(kSeed + 1);
  for (size_t i = photographs.fHeld; i < spoilings.size(); ++i)
    for (int32_t k = 0; k < kCheckSpoilings; ++k) spoilings[i].push_back(DrawSpoiling(kCheckDistribution, others));
  return spoilings;
}

/// The spoiled training pictures of every photograph that is not held aside, under a distribution.
std::vector<Case> SpoilForTraining(const Photographs& photographs, const SpoilingDistribution& distribution) {
  std::mt19937 random(kSeed + 2);
  std::vector<Case> cases;
  std::vector<Variant> variants;
  for (size_t i = photographs.fHeld; i < photographs.fPaths.size(); ++i)
    for (int32_t k = 0; k < kTrainSpoilings; ++k) {
      cases.push_back({.fSpoiling = DrawSpoiling(distribution, random), .fPhotograph = i});
      variants.push_back(DrawVariant(random));
    }
  InParallel(cases.size(), [&](size_t s) {
    const auto base = test::MakeTestNegative(Apply(variants[s], photographs.fBases[cases[s].fPhotograph]));
    cases[s].fSpoiled = ToBytes(RenderWith(*base, cases[s].fSpoiling));
  });
  std::cerr << "spoiled " << cases.size() << " training pictures\n";
  return cases;
}

/// A network that proposes nothing, of the shape that its control's trials need.
void SetSilent(Network& network, size_t control) {
  const int32_t p = kControlPositions[control];
  const size_t inputs = size_t(kFeatureCount) * TrialValues(p).size();
  const size_t sizes[] = {inputs, size_t(kHiddenSize), size_t(kHiddenSize), 1};
  for (int32_t l = 0; l < 3; ++l)
    network.SetLayer(p, l, std::vector<float>(sizes[l] * sizes[l + 1], 0), std::vector<float>(sizes[l + 1], 0));
}

/// One training of the networks in turn: on which cases, and what its networks propose for every case.
struct Run {
  std::vector<size_t> fTrained, fOut;
  Network fNetwork;
  std::vector<std::vector<int32_t>> fTones;
};

/// The trials of a control for every case, as each run renders them; one set for all runs where they do not depend
/// on what a run's networks propose.
std::vector<std::vector<std::vector<float>>> AllTrials(std::vector<Case>& cases, size_t control, Teaching teaching,
                                                       const std::vector<Run>& runs) {
  const bool shared = control == 0 || teaching == Teaching::kExactUndo;
  std::vector<std::vector<std::vector<float>>> xs(shared ? 1 : runs.size(),
                                                  std::vector<std::vector<float>>(cases.size()));
  InParallel(xs.size() * cases.size(), [&](size_t job) {
    const size_t r = job / cases.size(), s = job % cases.size();
    xs[r][s] = TrialFeatures(cases[s], kControlPositions[control],
                             shared ? UndoingBefore(cases[s], control) : runs[r].fTones[s]);
  });
  return xs;
}

/// The network's proposals, in the engine's arithmetic, for every case of a run.
void Propose(Run& run, size_t control, const std::vector<std::vector<float>>& xs) {
  const int32_t p = kControlPositions[control];
  InParallel(xs.size(), [&](size_t s) {
    std::vector<float> hidden;
    run.fTones[s][p] = ClampTone(p, run.fNetwork.Predict(xs[s], {&p, 1}, hidden).at(0));
  });
}

/// What the cross-validation chose for a network.
struct Choice {
  size_t fDecay = 0;
  int32_t fEpochs = 0;
  bool fProposes = false;
  /// The share of the undoing that the network is taught, and the scale of its output.
  double fShare = 1, fStrength = 1;
  std::string fLine;
};

/// A way of training measured by cross-validation.
struct Validation {
  std::array<Choice, 8> fChoices;
  Check fCheck;
};

Validation CrossValidate(const Candidate& candidate, const Photographs& photographs, std::vector<Case>& cases,
                         const std::vector<std::vector<Spoiling>>& checkSpoilings) {
  std::vector<Run> runs(kFolds);
  for (size_t k = 0; k < kFolds; ++k) {
    runs[k].fTones.assign(cases.size(), std::vector<int32_t>(kToneCount, 0));
    for (size_t s = 0; s < cases.size(); ++s)
      (photographs.FoldOf(cases[s].fPhotograph) == k ? runs[k].fOut : runs[k].fTrained).push_back(s);
  }
  Validation validation;
  for (size_t c = 0; c < kControlPositions.size(); ++c) {
    const int32_t p = kControlPositions[c];
    Choice& choice = validation.fChoices[c];
    if (!kProposes[c]) {
      for (Run& run : runs) SetSilent(run.fNetwork, c);
      choice.fLine = "network " + std::to_string(p) + " (" + kControlNames[c] + ") proposes nothing, not trained\n";
      continue;
    }
    const auto xs = AllTrials(cases, c, candidate.fTeaching, runs);
    std::cerr << "trials of the " << kControlNames[c] << " network rendered\n";
    const auto trialsOf = [&](size_t run) -> const std::vector<std::vector<float>>& {
      return xs[std::min(run, xs.size() - 1)];
    };
    // The trainings of this network: every weight decay on the whole undoing, or for the exposure a few decays each on
    // every share of it; each is then measured at every strength of its output.
    struct Training {
      size_t fDecay;
      double fShare;
    };
    std::vector<Training> trainings;
    if (p == 0) {
      for (const size_t d : kExposureDecays)
        for (const double share : kExposureShares) trainings.push_back({d, share});
    } else {
      for (size_t d = 0; d < kDecays.size(); ++d) trainings.push_back({d, 1});
    }
    const std::vector<double> strengths =
        p == 0 ? std::vector<double>{1} : std::vector<double>(kStrengths.begin(), kStrengths.end());
    std::vector<std::vector<double>> ys(trainings.size(), std::vector<double>(cases.size()));
    for (size_t t = 0; t < trainings.size(); ++t)
      for (size_t s = 0; s < cases.size(); ++s) ys[t][s] = Target(cases[s], c, trainings[t].fShare);

    // Every fold with every training, each from every seed; the squared error on the fold's own cases at each
    // checkpoint. The trainings of a fold and seed start from the same weights and see the samples in the same order,
    // so that they differ by what they are taught alone; the seeds make each training's figures those of its way of
    // training rather than of the luck of one start.
    const size_t checkpoints = kEpochs / kCheckpointEvery, perFold = kCrossSeeds * trainings.size();
    std::vector<std::vector<Trainee>> nets(kFolds * perFold);
    std::vector<std::vector<double>> errors(nets.size(), std::vector<double>(checkpoints, 0));
    InParallel(nets.size(), [&](size_t job) {
      const size_t k = job / perFold, seed = job % perFold / trainings.size(), t = job % trainings.size();
      std::mt19937 random(kSeed + 100 * uint32_t(p) + 1000 * uint32_t(k + 1) + 10000 * uint32_t(seed));
      nets[job] = Train(Trainee(int32_t(trialsOf(k)[0].size()), random), trialsOf(k), ys[t], runs[k].fTrained,
                        kDecays[trainings[t].fDecay], kEpochs, random);
      for (size_t e = 0; e < checkpoints; ++e)
        for (const size_t s : runs[k].fOut)
          errors[job][e] += std::pow(Evaluate(nets[job][e], trialsOf(k)[s]) - ys[t][s], 2);
    });
    // Each training at the checkpoint of its least squared error out of fold, over all seeds.
    std::vector<double> sums(trainings.size(), 1e300);
    std::vector<size_t> bestCheckpoints(trainings.size(), 0);
    for (size_t t = 0; t < trainings.size(); ++t)
      for (size_t e = 0; e < checkpoints; ++e) {
        double sum = 0;
        for (size_t job = t; job < nets.size(); job += trainings.size()) sum += errors[job][e];
        if (sum < sums[t]) sums[t] = sum, bestCheckpoints[t] = e;
      }
    const auto rms = [&](size_t t) { return std::sqrt(sums[t] / double(kCrossSeeds * cases.size())) * ToneScale(p); };
    // The training of least error among those taught the whole undoing, which the line reports when the network
    // proposes nothing.
    size_t training = 0;
    for (size_t t = 0; t < trainings.size(); ++t)
      if (trainings[t].fShare == 1 && (trainings[training].fShare != 1 || sums[t] < sums[training])) training = t;
    double nothing = 0;
    for (const double y : ys[training]) nothing += y * y;
    nothing = std::sqrt(nothing / double(cases.size())) * ToneScale(p);
    const auto layersOf = [&](size_t k, size_t seed, size_t t) {
      return Export(nets[k * perFold + seed * trainings.size() + t][bestCheckpoints[t]]);
    };

    // The least squared error does not bring the most pictures nearer: every training at its checkpoint and every
    // strength, from every seed, is measured on the folds' cases, and so is proposing nothing, which a network that
    // cannot see its control would beat only by its luck; the rule between ways of training chooses, before the
    // networks after this one are trained on what it proposes. A way of training is judged on the cases of all its
    // seeds together; the networks after it are trained on what that of the first seed proposes.
    const size_t ways = trainings.size() * strengths.size(), silent = kCrossSeeds * ways;
    std::vector<Check> bySeed(silent + 1);
    std::vector<std::vector<Network>> candidates(kFolds);
    for (size_t k = 0; k < kFolds; ++k) {
      for (size_t seed = 0; seed < kCrossSeeds; ++seed)
        for (size_t t = 0; t < trainings.size(); ++t) {
          Network network = runs[k].fNetwork;
          const auto layers = layersOf(k, seed, t);
          for (int32_t l = 0; l < 3; ++l) network.SetLayer(p, l, layers[l].first, layers[l].second);
          for (const double strength : strengths) {
            candidates[k].push_back(network);
            Strengthen(candidates[k].back(), p, strength);
          }
        }
      candidates[k].push_back(runs[k].fNetwork);
      SetSilent(candidates[k].back(), c);
      const std::vector<Check> fold = CheckProposals(candidates[k], c, photographs, photographs.FoldBegin(k),
                                                     photographs.FoldBegin(k + 1), checkSpoilings);
      for (size_t i = 0; i < bySeed.size(); ++i)
        bySeed[i].fCases.insert(bySeed[i].fCases.end(), fold[i].fCases.begin(), fold[i].fCases.end());
    }
    std::vector<Check> byWay(ways + 1);
    for (size_t i = 0; i < silent; ++i)
      byWay[i % ways].fCases.insert(byWay[i % ways].fCases.end(), bySeed[i].fCases.begin(), bySeed[i].fCases.end());
    byWay[ways] = bySeed[silent];
    size_t chosen = ways;
    std::ostringstream grid;
    grid.precision(4);
    byWay[ways].Tally();
    grid << "; proposing nothing: nearer than none, than statistics, mean: " << byWay[ways].fTrainedBeatsNone << " "
         << byWay[ways].fTrainedBeatsStatistics << " " << byWay[ways].fMean.fTrained
         << "; by weight decay, share of the undoing taught and strength, the networks after it proposing nothing, "
            "over "
         << kCrossSeeds << " seeds: nearer than none, than statistics, mean";
    for (size_t i = 0; i < ways; ++i) {
      Check& check = byWay[i];
      check.Tally();
      if (check.Better(byWay[chosen])) chosen = i;
      const size_t t = i / strengths.size();
      if (i % strengths.size() == 0)
        grid << (i ? "; " : ": ") << kDecays[trainings[t].fDecay] << " share " << trainings[t].fShare << " ("
             << (bestCheckpoints[t] + 1) * kCheckpointEvery << " epochs, rms " << rms(t) << ")";
      grid << " " << strengths[i % strengths.size()] << " " << check.fTrainedBeatsNone << " "
           << check.fTrainedBeatsStatistics << " " << check.fMean.fTrained;
    }
    choice.fProposes = chosen != ways;
    if (choice.fProposes) {
      training = chosen / strengths.size();
      choice.fStrength = strengths[chosen % strengths.size()];
    }
    for (size_t k = 0; k < kFolds; ++k) runs[k].fNetwork = candidates[k][chosen == ways ? silent : chosen];
    choice.fDecay = trainings[training].fDecay;
    choice.fShare = trainings[training].fShare;
    choice.fEpochs = int32_t(bestCheckpoints[training] + 1) * kCheckpointEvery;
    const double error = rms(training);
    for (size_t k = 0; k < kFolds; ++k) Propose(runs[k], c, trialsOf(k));
    // Where the error lies: in pictures whose control was moved or untouched, and in what stays the same over the
    // spoilings of one photograph, which no network can learn from other photographs.
    double moved = 0, untouched = 0, photo = 0, scaled = 0;
    size_t movedCount = 0;
    for (size_t start = 0; start < cases.size(); start += kTrainSpoilings) {
      const Run& run = runs[photographs.FoldOf(cases[start].fPhotograph)];
      double offset = 0;
      for (size_t s = start; s < start + kTrainSpoilings; ++s) {
        const double e = run.fTones[s][p] / double(ToneScale(p)) - ys[training][s];
        offset += e / kTrainSpoilings;
        scaled += e * e;
        (cases[s].fSpoiling[c] != 0 ? moved : untouched) += e * e;
        movedCount += cases[s].fSpoiling[c] != 0;
      }
      photo += offset * offset;
    }
    moved = std::sqrt(moved / double(std::max<size_t>(1, movedCount))) * ToneScale(p);
    untouched = std::sqrt(untouched / double(std::max<size_t>(1, cases.size() - movedCount))) * ToneScale(p);
    photo = std::sqrt(photo / double(cases.size() / kTrainSpoilings)) * ToneScale(p);
    scaled = std::sqrt(scaled / double(cases.size())) * ToneScale(p);
    std::ostringstream line;
    line << "network " << p << " (" << kControlNames[c] << ") weight decay " << kDecays[choice.fDecay] << ", "
         << choice.fEpochs << " epochs; rms error out of fold " << error << " (proposing nothing " << nothing << ")"
         << (choice.fProposes ? "" : "; proposes nothing") << "; share " << choice.fShare << ", strength "
         << choice.fStrength << grid.str() << "; at that strength, rms error out of fold " << scaled << ", where moved "
         << moved << ", where untouched " << untouched << ", of a photograph's mean " << photo << "; "
         << Visibility(trialsOf(0), ys[training], runs[0].fTrained, runs[0].fOut) << "\n";
    choice.fLine = line.str();
    std::cerr << candidate.fName << ": " << choice.fLine;
  }
  for (size_t k = 0; k < kFolds; ++k) {
    const Check fold = CheckPhotographs(runs[k].fNetwork, photographs, photographs.FoldBegin(k),
                                        photographs.FoldBegin(k + 1), checkSpoilings, true);
    validation.fCheck.fCases.insert(validation.fCheck.fCases.end(), fold.fCases.begin(), fold.fCases.end());
  }
  validation.fCheck.Tally();
  return validation;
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
      SetSilent(run.fNetwork, c);
      line << " proposes nothing, not trained";
      for (int32_t l = 0; l < 3; ++l) {
        const Layer& layer = run.fNetwork.fEntries[p].fLayers[l];
        layers[l] = {layer.fWeights, layer.fBias};
      }
    } else {
      const auto xs = AllTrials(cases, c, candidate.fTeaching, runs);
      std::vector<double> ys(cases.size());
      for (size_t s = 0; s < cases.size(); ++s) ys[s] = Target(cases[s], c, choice.fShare);
      std::mt19937 random(kSeed + 100 * uint32_t(p));
      const Trainee net = Train(Trainee(int32_t(xs[0][0].size()), random), xs[0], ys, run.fTrained,
                                kDecays[choice.fDecay], choice.fEpochs, random)
                              .back();
      layers = Export(net);
      for (int32_t l = 0; l < 3; ++l) run.fNetwork.SetLayer(p, l, layers[l].first, layers[l].second);
      Strengthen(run.fNetwork, p, choice.fStrength);
      const Layer& output = run.fNetwork.fEntries[p].fLayers[2];
      layers[2] = {output.fWeights, output.fBias};
      Propose(run, c, xs[0]);
      // How far the engine's single precision lies from the training arithmetic.
      double trainingError = 0, roundingGap = 0;
      std::vector<float> hidden;
      for (size_t s = 0; s < cases.size(); ++s) {
        const double v = Evaluate(net, xs[0][s]);
        trainingError += std::pow(v - ys[s], 2);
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
  return std::move(run.fNetwork);
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    const auto checkSpoilings = DrawChecks(photographs, random);
    CreatePhotoAINetwork();
    const Check check = CheckPhotographs(*SharedNetwork(), photographs, 0, photographs.fHeld, checkSpoilings);
    std::cout << check.Summary("held-aside") << check.ByPhotograph(photographs, 0);
    return 0;
  }
  const bool explore = argc >= 2 && std::string_view(argv[1]) == "--explore";
  if (argc < 5) {
    std::cerr << "usage: tone_trainer <weights.cpp> <report.txt> <picture>...\n"
                 "       tone_trainer --explore <report.txt> <picture>...\n"
                 "       tone_trainer --check <picture>...\n"
                 "       tone_trainer --look <folder> <picture>...\n";
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const Photographs photographs = LoadPhotographs(std::vector<std::string>(argv + 3, argv + argc), random);
  const size_t held = photographs.fHeld, count = photographs.fPaths.size();
  const auto checkSpoilings = DrawChecks(photographs, random);

  std::ofstream report(argv[2]);
  report << "seed " << kSeed << "\n" << DescribeSpoilings() << "\n";
  for (size_t i = 0; i < count; ++i)
    report << (i < held ? "held aside " : "fold " + std::to_string(photographs.FoldOf(i) + 1) + " ")
           << photographs.Name(i) << "\n";

  // Each way of training, measured on every fold with networks trained on the others.
  std::vector<Validation> validations;
  std::vector<Case> cases;
  size_t best = 0;
  for (size_t k = 0; k < kCandidates.size(); ++k) {
    if (k == 0 || kCandidates[k].fDistribution != kCandidates[k - 1].fDistribution)
      cases = SpoilForTraining(photographs, *kCandidates[k].fDistribution);
    validations.push_back(CrossValidate(kCandidates[k], photographs, cases, checkSpoilings));
    const std::string what = std::string("cross-validation, ") + kCandidates[k].fName + ",";
    std::ostringstream lines;
    for (const Choice& choice : validations[k].fChoices) lines << "  " << choice.fLine;
    report << validations[k].fCheck.Summary(what.c_str()) << lines.str() << validations[k].fCheck.Contributions();
    std::cerr << validations[k].fCheck.Summary(what.c_str()) << validations[k].fCheck.Contributions() << Seconds(start)
              << " s\n";
    if (validations[k].fCheck.Better(validations[best].fCheck)) best = k;
  }
  const Candidate& chosen = kCandidates[best];
  report << "chosen: " << chosen.fName << "\n" << validations[best].fCheck.ByPhotograph(photographs, held);
  if (explore) return 0;

  std::ostringstream weights;
  weights << "// Generated by tools/tone_trainer from the pictures, seed and errors in tone_weights.txt: do not edit.\n"
             "#include \"stages/automatic/ai/renderer.h\"\n#include \"stages/automatic/ai/tone_network.h\"\n\n"
             "namespace photo_ai {\n\nnamespace {\n\n";
  if (kCandidates.back().fDistribution != chosen.fDistribution)
    cases = SpoilForTraining(photographs, *chosen.fDistribution);
  const Network network = TrainFinal(chosen, validations[best], cases, weights, report);
  std::cerr << "trained " << Seconds(start) << " s\n";

  const Check check = CheckPhotographs(network, photographs, 0, held, checkSpoilings);
  const std::string choice =
      std::string("auto fix uses the ") + (check.TrainedPreferred() ? "trained" : "statistical") + " method\n";
  report << check.Summary("held-aside") << check.ByPhotograph(photographs, 0) << choice;
  std::cerr << check.Summary("held-aside") << check.ByPhotograph(photographs, 0) << choice << Seconds(start) << " s\n";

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
  std::ofstream(argv[1]) << weights.str();
  return 0;
}
