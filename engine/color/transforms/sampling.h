#pragma once

// What a transform makes of chosen colours, for building tables.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "color/routines/samples.h"

class HuxTransform;

/// Up to four 16-bit channels, without padding.
using HuxColor16 = std::array<uint16_t, 4>;
using HuxColors16 = std::vector<HuxColor16>;

/// The 16-bit value of one of so many evenly spaced nodes.
constexpr uint16_t UniformNode(uint32_t node, uint32_t points) {
  return static_cast<uint16_t>((node * kHuxOne16 + (points - 1) / 2) / (points - 1));
}

std::vector<uint16_t> UniformNodes(uint32_t points);

/// Every combination of the values of the axes, the last varying fastest.
HuxColors16 GridColors(std::span<const std::vector<uint16_t>> axes);

/// Converts on this thread, within a use of its own.
HuxColors16 SampleTransform(HuxTransform& transform, HuxColors16 colors);
