#pragma once

// The cases that the networks learn from: the trials that the renderer renders of a spoiled picture, what undoes
// the spoiling, and where the undoing shows in the trials.

#include <string>
#include <vector>

#include "pictures.h"
#include "spoiling.h"

namespace tone_trainer {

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
std::vector<float> TrialFeatures(Case& sample, int32_t position, const std::vector<int32_t>& tones);

/// The value of a control that undoes its share of the spoiling, or `share` of that. The exposure network answers
/// after the bias, which already moved the exposure.
int32_t Undoing(const Case& sample, size_t control, double share = 1);

/// What the network of a control is taught, in its output units.
double Target(const Case& sample, size_t control, double share);

/// The values before a control's turn when each network is taught on exact undoing: those of the controls before it
/// that propose theirs.
std::vector<int32_t> UndoingBefore(const Case& sample, size_t control);

/// A feature of the trials by its index, for the report.
std::string FeatureName(size_t index);

/// Where the target shows in the trials: the features that follow it most closely on the trained samples, and what
/// the best linear function of all of them leaves of its spread on the others.
std::string Visibility(const std::vector<std::vector<float>>& xs, const std::vector<double>& ys,
                       const std::vector<size_t>& trained, const std::vector<size_t>& out);

}  // namespace tone_trainer
