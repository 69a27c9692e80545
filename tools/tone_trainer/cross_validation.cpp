#include "cross_validation.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

#include "export.h"
#include "network_training.h"

namespace tone_trainer {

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
    const size_t photographsTrained = cases.size() / kTrainSpoilings;
    photo = std::sqrt(photo / double(photographsTrained)) * ToneScale(p);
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

}  // namespace tone_trainer
