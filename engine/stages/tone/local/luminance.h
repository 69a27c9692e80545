#pragma once

/// The luminance on which the local tone map works.
constexpr float ToneLuminance(float r, float g, float b) { return 0.3f * r + 0.59f * g + 0.110000014f * b; }

/// Keeps its logarithm, and the way back, within the range of a float.
inline constexpr float kMaxToneLuminance = 0x1p120f;
