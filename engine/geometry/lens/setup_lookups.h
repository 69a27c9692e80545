#pragma once

#include "settings/geometry/lens_profile_lookups.h"

/// The lens-profile manager's and the per-lens defaults' answers, for the settings' lens-profile setup. Before the
/// engine's start has made the manager, it knows no profile.
zv_lens_profile_lookups DatabaseLensProfileLookups();
