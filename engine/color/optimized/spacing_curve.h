#pragma once

// Curves that space the nodes of a coarse grid evenly to the eye.

#include <array>
#include <cstdint>

/// A value of 0..32768 for each 8-bit sample.
using HuxSpacingCurve = std::array<uint16_t, 256>;

/// The input, as 0..32768, for every 32nd value of a curve.
using HuxInverseCurve = std::array<uint16_t, 1025>;

HuxSpacingCurve HuxIdentityCurve();
bool HuxCurveIsMonotone(const HuxSpacingCurve& curve);

/// The nearest curve from 0 to 32768 whose slope stays between 1 / `strength` and `strength`.
HuxSpacingCurve HuxSmoothCurve(const HuxSpacingCurve& curve, int32_t strength);

HuxInverseCurve HuxInvertCurve(const HuxSpacingCurve& curve);
uint16_t HuxInverseAt(const HuxInverseCurve& inverse, uint16_t value);
