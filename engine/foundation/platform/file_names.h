#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/text/string.h"

/// The path with `extension`, dot included, in place of its own if that has at most `longestOld` characters, and
/// otherwise appended.
dng_string ReplaceExtension(const dng_string& path, std::string_view extension, uint32_t longestOld);

/// The extensions of camera raw files, in upper case and without the dot.
dng_string_list GetRawFileExtensions();

/// Shortens a leading run of three or more dollar signs to two.
void CollapseDollarRuns(dng_string& text);
