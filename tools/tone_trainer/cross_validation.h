#pragma once

// The trainings of the networks in turn, and the cross-validation that chooses how each network is trained.

#include <string>
#include <vector>

#include "checks.h"
#include "features.h"

namespace tone_trainer {

/// The spoiled training pictures of every photograph that is not held aside, under a distribution.
std::vector<Case> SpoilForTraining(const Photographs& photographs, const SpoilingDistribution& distribution);

/// A network that proposes nothing, of the shape that its control's trials need.
void SetSilent(Network& network, size_t control);

/// One training of the networks in turn: on which cases, and what its networks propose for every case.
struct Run {
  std::vector<size_t> fTrained, fOut;
  Network fNetwork;
  std::vector<std::vector<int32_t>> fTones;
};

/// The trials of a control for every case, as each run renders them; one set for all runs where they do not depend
/// on what a run's networks propose.
std::vector<std::vector<std::vector<float>>> AllTrials(std::vector<Case>& cases, size_t control, Teaching teaching,
                                                       const std::vector<Run>& runs);

/// The network's proposals, in the engine's arithmetic, for every case of a run.
void Propose(Run& run, size_t control, const std::vector<std::vector<float>>& xs);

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
                         const std::vector<std::vector<Spoiling>>& checkSpoilings);

}  // namespace tone_trainer
