#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "foundation/color/chromaticity.h"

using HuxTriple = std::array<double, 3>;

/// X, Y and Z as a profile stores them, with 65536 for 1.
using HuxFixedXYZ = std::array<int32_t, 3>;

/// Three rows, each of three coefficients and an offset.
using HuxMatrix34 = std::array<std::array<double, 4>, 3>;
constexpr size_t kOffsetColumn = 3;

/// The white of the connection space, as profiles store it.
constexpr HuxFixedXYZ kFixedD50 = {63190, 65536, 54061};

/// Between steps, XYZ is held divided by this, so that all of its 16-bit range fits 0..1.
constexpr double kConnectionXYZRange = 65535.0 / 32768;

constexpr HuxTriple FromFixed(const HuxFixedXYZ& xyz) { return {xyz[0] / 65536.0, xyz[1] / 65536.0, xyz[2] / 65536.0}; }

constexpr HuxTriple ToConnectionXYZ(const HuxFixedXYZ& xyz) {
  constexpr double kUnit = 65536 * kConnectionXYZRange;
  return {xyz[0] / kUnit, xyz[1] / kUnit, xyz[2] / kUnit};
}

constexpr HuxMatrix34 DiagonalMatrix34(const HuxTriple& factors, const HuxTriple& offsets = {}) {
  return {{{factors[0], 0, 0, offsets[0]}, {0, factors[1], 0, offsets[1]}, {0, 0, factors[2], offsets[2]}}};
}

constexpr HuxMatrix34 kIdentityMatrix34 = DiagonalMatrix34({1, 1, 1});

HuxMatrix34 Matrix34OfColumns(const std::array<HuxTriple, 3>& columns);
HuxTriple ApplyMatrix34(const HuxMatrix34& matrix, const HuxTriple& point);

/// Applies `b`, then `a`.
HuxMatrix34 MultiplyMatrix34(const HuxMatrix34& a, const HuxMatrix34& b);

/// Nothing unless the determinant's magnitude is above 1e-6.
std::optional<HuxMatrix34> InvertMatrix34(const HuxMatrix34& matrix);

/// Nothing when a cone response of either white is not positive.
std::optional<HuxMatrix34> BradfordAdaptationMatrix(const HuxTriple& srcWhite, const HuxTriple& dstWhite);

/// Rounds to multiples of 1 / `steps`, carrying the error along each row so that white stays white.
void QuantizeMatrixRows(HuxMatrix34& matrix, double steps);

/// Scales the rows so that (1, 1, 1) gives the white. False, and no change, if a row is further off than the tolerance.
bool ScaleRowsToWhite(HuxMatrix34& matrix, const HuxTriple& white, double tolerance);

/// Where each point lies, from 0 to 1, along the line from the first to the last.
void ProjectOntoSegment(std::span<const HuxTriple> points, std::span<double> positions);

/// CIE L* of a component relative to the white's, and back. Both are odd functions.
double LightnessFromRelative(double relative);
double RelativeFromLightness(double lightness);

struct HuxRGBDisplayDesc {
  double fGamma;
  dng_xy_coord fRed, fGreen, fBlue, fWhite;
};

/// An RGB space in the frame of its own white, whose Y is 1.
struct HuxColorants {
  HuxTriple fGammas{};
  std::array<HuxTriple, 3> fPrimaries{};
  HuxTriple fWhite{};
  HuxTriple fBlack{};
};

/// Nothing for primaries without luminance or on one line.
std::optional<HuxColorants> PrimariesToColorants(const HuxRGBDisplayDesc& display);

bool ColorantsNearlyEqual(const HuxColorants& a, const HuxColorants& b);
