#pragma once

// The tone curves of compressed Nikon raws: 257 points over the range of the samples, from which the linearisation
// table is interpolated.

#include <cstdint>
#include <span>
#include <vector>

inline constexpr uint32_t kNikonCurvePoints = 257;

/// The points that most 12-bit and 14-bit lossy files carry; a file with these gets the built-in table of its size.
std::span<const uint16_t, kNikonCurvePoints> NikonReferenceCurve();

/// The table of `1 << bits` entries that the points give, with linear interpolation between them, less the entries
/// at its end that repeat their predecessor (never fewer than 2).
std::vector<uint16_t> InterpolateNikonCurve(std::span<const uint16_t, kNikonCurvePoints> points, uint32_t bits);

/// The table for a 12-bit or 14-bit file whose curve is the reference one.
std::vector<uint16_t> NikonReferenceTable(uint32_t bits);
