#include "checks.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

#include "stages/automatic/auto_tone.h"

namespace tone_trainer {

namespace {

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

}  // namespace

Photographs LoadPhotographs(std::vector<std::string> paths, std::mt19937& random) {
  const auto name = [](const std::string& path) { return std::filesystem::path(path).filename().string(); };
  std::sort(paths.begin(), paths.end(), [&](const auto& a, const auto& b) { return name(a) < name(b); });
  std::shuffle(paths.begin(), paths.end(), random);
  Photographs photographs{paths, paths.size() / 3, std::vector<test::BytePicture>(paths.size())};
  InParallel(paths.size(), [&](size_t i) { photographs.fBases[i] = LoadBase(paths[i]); });
  std::cerr << "loaded " << paths.size() << " pictures\n";
  return photographs;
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
                       const std::vector<std::vector<Spoiling>>& spoilings, bool contributions) {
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

}  // namespace tone_trainer
