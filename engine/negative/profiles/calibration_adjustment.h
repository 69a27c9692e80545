#pragma once

#include <cstdint>

#include "foundation/math/matrix.h"

/// Shifts of the three primaries, each -100 to 100.
struct zv_calibration_adjustment {
  int32_t fRedHue = 0;
  int32_t fRedSaturation = 0;
  int32_t fGreenHue = 0;
  int32_t fGreenSaturation = 0;
  int32_t fBlueHue = 0;
  int32_t fBlueSaturation = 0;
};

/// For linear ProPhoto RGB. Every row sums to 1, so that greys stay grey.
dng_matrix MakeCalibrationAdjustmentMatrix(const zv_calibration_adjustment& adjustment);

/// The factor on the right of a colour matrix (XYZ to camera) that has the same effect.
dng_matrix MakeCalibrationAdjustmentMatrixNormalized(const zv_calibration_adjustment& adjustment);
