#pragma once

#include "foundation/math/matrix.h"

/// A CIE 1931 chromaticity.
struct dng_xy_coord {
  double x = 0;
  double y = 0;

  bool IsValid() const { return x > 0 && y > 0; }
  bool operator==(const dng_xy_coord&) const = default;
};

/// The white of the profile connection space.
constexpr dng_xy_coord D50_xy() { return {0.3457, 0.3585}; }
dng_vector_3 PCStoXYZ();

/// D50 for black.
dng_xy_coord XYZtoXY(const dng_vector_3& xyz);
/// At luminance 1. Impossible chromaticities are first pulled inside the unit triangle.
dng_vector_3 XYtoXYZ(dng_xy_coord xy);

struct TemperatureTint {
  double temperature = 0;  ///< In kelvin.
  double tint = 0;         ///< The distance from the black-body locus in CIE 1960 uv, times 3000; positive when green.
};

/// The temperature is held within 1667..100000 K.
TemperatureTint XYToTemperatureTint(dng_xy_coord xy);
dng_xy_coord TemperatureTintToXY(double temperature, double tint);
