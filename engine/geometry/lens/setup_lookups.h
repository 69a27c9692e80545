#pragma once

#include "settings/geometry/lens_profile_lookups.h"

/// The lens-profile manager's and the per-lens defaults' answers, for the settings' lens-profile setup. Before the
/// engine's start has made the manager and the store of defaults, they know no profile and no default.
zv_lens_profile_lookups DatabaseLensProfileLookups();
