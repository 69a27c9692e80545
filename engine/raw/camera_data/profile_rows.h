#pragma once

// The steps of which a row in a table of camera colours is made.

#include <array>
#include <cstdint>
#include <span>

#include "foundation/math/matrix.h"
#include "negative/profiles/calibration_adjustment.h"

class dng_camera_profile;

/// Row by row.
using Matrix3by3Values = std::array<double, 9>;
using Matrix4by3Values = std::array<double, 12>;

/// Row by row, three values a row.
dng_matrix MatrixOf(std::span<const double> values);

// Each of these also sets the illuminant: the first of the profile for standard light A, the second for D65.

void SetStandardAColorMatrix(dng_camera_profile& profile, const Matrix3by3Values& values);
void SetD65ColorMatrix(dng_camera_profile& profile, const Matrix3by3Values& values);
void SetStandardAColorMatrix4by3(dng_camera_profile& profile, const Matrix4by3Values& values);
void SetD65ColorMatrix4by3(dng_camera_profile& profile, const Matrix4by3Values& values);
/// For a profile with a single matrix.
void SetUnknownIlluminantColorMatrix(dng_camera_profile& profile, const Matrix3by3Values& values);
void SetStandardAForwardMatrix(dng_camera_profile& profile, const Matrix3by3Values& values);
void SetD65ForwardMatrix(dng_camera_profile& profile, const Matrix3by3Values& values);

/// For the year in which the camera was measured.
void SetRightsText(dng_camera_profile& profile, uint32_t year);

void ApplyCalibrationAdjustments(dng_camera_profile& profile, const zv_calibration_adjustment& adjustment);

/// `reduction`, which may be empty, helps to invert a matrix of four rows.
dng_matrix ForwardMatrixFromColorMatrix(const dng_matrix& colorMatrix, const dng_matrix& reduction,
                                        uint32_t illuminant);

/// Derives them from the colour matrices, unless the profile has its first.
void EnsureForwardMatrices(dng_camera_profile& profile);
