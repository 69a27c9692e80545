#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/color/color_space.h"

/// The ICC profile of a built-in space, the same bytes every time; empty for a space without one.
/// dng_color_space::ICCProfile has them ready made.
std::vector<uint8_t> MakeBuiltInProfile(ColorSpaceCode code);

/// The description in that profile.
std::string_view BuiltInProfileName(ColorSpaceCode code);
