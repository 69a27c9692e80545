#pragma once

#include <cstdint>

/// The rows that a decoder fills before it puts them into an image: few enough that a band's buffer stays small and
/// the host's abort check runs often, enough that each put is worth its cost.
inline constexpr int32_t kBandRows = 16;
