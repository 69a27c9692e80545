#pragma once

#include <string_view>

#include "foundation/text/string.h"

// EXIF has one text for all creators: they are separated by "; ", and quoted where that would be ambiguous.

dng_string JoinArtists(const dng_string_list& creators);
/// A text whose quotes do not add up is one creator.
dng_string_list SplitArtists(std::string_view artists);
