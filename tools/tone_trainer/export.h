#pragma once

// The trained networks as the engine holds them, written as a source file of the engine.

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cross_validation.h"
#include "network_training.h"

namespace tone_trainer {

/// The engine's layers: the input normalisation folded into the first.
std::array<std::pair<std::vector<float>, std::vector<float>>, 3> Export(const Trainee& net);

/// One array of the weights as source.
void WriteArray(std::ostream& out, const std::string& name, const std::vector<float>& values);

/// The networks trained on every photograph that is not held aside, as the cross-validation chose; their layers are
/// written as source to `weights` and their lines to `report`.
Network TrainFinal(const Candidate& candidate, const Validation& validation, std::vector<Case>& cases,
                   std::ostream& weights, std::ostream& report);

}  // namespace tone_trainer
