/*
 * Builds the 3 by 3 matrix for six calibration settings, and its counterpart in XYZ for use with a
 * colour matrix.
 */
#include "negative/profiles/calibration_adjustment.h"

#include "foundation/color/color_space.h"

namespace {

constexpr double kHueStep = 0.33 * 0.01;
constexpr double kSaturationStep = 0.004;

dng_matrix HueMatrix(double r, double g, double b) {
  return dng_matrix_3by3(1 + g - b, -g, b,  //
                         r, 1 + b - r, -b,  //
                         -r, g, 1 + r - g);
}

// At red saturation 100, r is 0.4: the second row becomes -0.4, 1.4, 0, which still sums to 1.
dng_matrix SaturationMatrix(double r, double g, double b) {
  return dng_matrix_3by3(1 + g + b, -g, -b,  //
                         -r, 1 + r + b, -b,  //
                         -r, -g, 1 + r + g);
}

}  // namespace

dng_matrix MakeCalibrationAdjustmentMatrix(const zv_calibration_adjustment& a) {
  // The hue matrix stands on the right, so it acts first.
  return SaturationMatrix(a.fRedSaturation * kSaturationStep, a.fGreenSaturation * kSaturationStep,
                          a.fBlueSaturation * kSaturationStep) *
         HueMatrix(a.fRedHue * kHueStep, a.fGreenHue * kHueStep, a.fBlueHue * kHueStep);
}

dng_matrix MakeCalibrationAdjustmentMatrixNormalized(const zv_calibration_adjustment& adjustment) {
  const dng_color_space& proPhoto = dng_space_ProPhoto::Get();
  // Inverted because a colour matrix runs the other way, from XYZ to the camera.
  return proPhoto.MatrixToPCS() * Invert(MakeCalibrationAdjustmentMatrix(adjustment)) * proPhoto.MatrixFromPCS();
}
