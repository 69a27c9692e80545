#pragma once

#include "color/profiles/profile.h"

/// Describes a profile of three additive channels by gammas and primaries, as well as that can be done.
/// Raises "bPro" or "gen " for other profiles.
const HuxColorantAnalysis& AnalyzeColorants(const HuxProfile& profile);
