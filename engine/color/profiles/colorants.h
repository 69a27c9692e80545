#pragma once

#include "color/profiles/profile.h"
#include "color/steps/step.h"

/// Describes a profile of three additive channels by gammas and primaries, as well as that can be done.
/// Raises "bPro" or "gen " for other profiles.
const HuxColorantAnalysis& AnalyzeColorants(const HuxProfile& profile);

/// The same for the steps of the profile's way to its connection space, as they are given. Raises "gen " unless they
/// fit these stages, each optional, in this order: curves, a matrix, curves, a grid, curves, a second matrix, curves,
/// a third matrix.
HuxColorantAnalysis AnalyzeColorantsOfChain(const HuxProfile& profile, ICCStepChain chain);
