/*
 * Fills camera profiles from plain lists of numbers and works out forward matrices where a profile
 * has none. The matrix setters store a matrix together with its illuminant, so that the profile's
 * first and second slots stay paired with their lights. ApplyCalibrationAdjustments changes only
 * the colour matrices, so it belongs before EnsureForwardMatrices, which derives from them.
 */
#include "raw/camera_data/profile_rows.h"

#include <span>
#include <string>

#include "negative/profiles/camera_profile.h"
#include "negative/profiles/color_spec.h"

namespace {

void SetFirstColorMatrix(dng_camera_profile& profile, LightSourceCode light, std::span<const double> values) {
  profile.SetCalibrationIlluminant1(light);
  profile.SetColorMatrix1(MatrixOf(values));
}

void SetSecondColorMatrix(dng_camera_profile& profile, std::span<const double> values) {
  profile.SetCalibrationIlluminant2(kLightD65);
  profile.SetColorMatrix2(MatrixOf(values));
}

// An illuminant other than A and D65, the unknown one included, is taken as D50, which leaves
// ForwardMatrixFromColorMatrix no white to adapt.
dng_xy_coord WhiteOf(uint32_t illuminant) {
  if (illuminant == kLightStandardA) return {0.4476, 0.4074};
  return illuminant == kLightD65 ? dng_xy_coord{0.3127, 0.3290} : D50_xy();
}

}  // namespace

dng_matrix MatrixOf(std::span<const double> values) {
  dng_matrix matrix(static_cast<uint32_t>(values.size() / 3), 3);
  // Value 7 lands in row 2, column 1. The count has to be a multiple of 3, or the last values
  // would fall in a row that the matrix does not have.
  for (uint32_t i = 0; i < values.size(); ++i) matrix[i / 3][i % 3] = values[i];
  return matrix;
}

void SetStandardAColorMatrix(dng_camera_profile& profile, const Matrix3by3Values& values) {
  SetFirstColorMatrix(profile, kLightStandardA, values);
}

void SetStandardAColorMatrix4by3(dng_camera_profile& profile, const Matrix4by3Values& values) {
  SetFirstColorMatrix(profile, kLightStandardA, values);
}

void SetUnknownIlluminantColorMatrix(dng_camera_profile& profile, const Matrix3by3Values& values) {
  SetFirstColorMatrix(profile, kLightUnknown, values);
}

void SetD65ColorMatrix(dng_camera_profile& profile, const Matrix3by3Values& values) {
  SetSecondColorMatrix(profile, values);
}

void SetD65ColorMatrix4by3(dng_camera_profile& profile, const Matrix4by3Values& values) {
  SetSecondColorMatrix(profile, values);
}

void SetStandardAForwardMatrix(dng_camera_profile& profile, const Matrix3by3Values& values) {
  profile.SetCalibrationIlluminant1(kLightStandardA);
  profile.SetForwardMatrix1(MatrixOf(values));
}

void SetD65ForwardMatrix(dng_camera_profile& profile, const Matrix3by3Values& values) {
  profile.SetCalibrationIlluminant2(kLightD65);
  profile.SetForwardMatrix2(MatrixOf(values));
}

void SetRightsText(dng_camera_profile& profile, uint32_t year) {
  profile.SetCopyright("Copyright " + std::to_string(year) + " the Kiravo authors");
}

void ApplyCalibrationAdjustments(dng_camera_profile& profile, const zv_calibration_adjustment& adjustment) {
  const dng_matrix factor = MakeCalibrationAdjustmentMatrixNormalized(adjustment);
  // The factor multiplies on the right, the side of the three columns, so it fits a matrix of four
  // rows too. A slot without a colour matrix is passed over.
  if (profile.ColorMatrix1().Cols() == 3) profile.SetColorMatrix1(profile.ColorMatrix1() * factor);
  if (profile.ColorMatrix2().Cols() == 3) profile.SetColorMatrix2(profile.ColorMatrix2() * factor);
}

dng_matrix ForwardMatrixFromColorMatrix(const dng_matrix& colorMatrix, const dng_matrix& reduction,
                                        uint32_t illuminant) {
  const dng_matrix pcsToCamera = colorMatrix * MapWhiteMatrix(D50_xy(), WhiteOf(illuminant));
  // The diagonal holds the camera's response to the PCS white, so that a camera neutral of all
  // ones comes out of the inverse as that white.
  dng_matrix forward = Invert(pcsToCamera, reduction) * (pcsToCamera * PCStoXYZ()).AsDiagonal();
  dng_camera_profile::NormalizeForwardMatrix(forward);
  return forward;
}

void EnsureForwardMatrices(dng_camera_profile& profile) {
  // A first forward matrix stops the work for both slots: a profile that has only the first gets
  // no second.
  if (profile.ForwardMatrix1().NotEmpty()) return;
  const auto derive = [](const CameraCalibration& c) {
    return ForwardMatrixFromColorMatrix(c.fColorMatrix, c.fReductionMatrix, c.fIlluminant);
  };
  profile.SetForwardMatrix1(derive(profile.Calibrations()[0]));
  if (profile.HasColorMatrix2()) profile.SetForwardMatrix2(derive(profile.Calibrations()[1]));
}
