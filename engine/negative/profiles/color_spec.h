#pragma once

#include <array>
#include <cstdint>

#include "foundation/color/chromaticity.h"
#include "foundation/math/matrix.h"

class dng_camera_profile;
class dng_negative;

/// The Bradford adaptation of XYZ from one white to another.
dng_matrix_3by3 MapWhiteMatrix(const dng_xy_coord& from, const dng_xy_coord& to);

/// A camera's transforms for a white point of choice, from the negative's own calibration and one profile.
class dng_color_spec {
 public:
  /// The matrices for one colour temperature.
  struct Matrices {
    dng_matrix fXYZtoCamera;  ///< Includes the calibration and the analog balance.
    dng_matrix fForward;      ///< May be empty.
    dng_matrix fReduction;    ///< May be empty.
    dng_matrix fCalibration;
  };

  /// A monochrome negative needs no profile. Call SetWhite before asking for anything that depends on the white.
  dng_color_spec(const dng_negative& negative, const dng_camera_profile* profile);
  dng_color_spec(const dng_color_spec&) = default;
  virtual ~dng_color_spec() = default;

  uint32_t Channels() const { return fChannels; }

  void SetWhite(const dng_xy_coord& white);
  const dng_xy_coord& WhiteXY() const { return fWhiteXY; }
  /// What the camera records for the white; the largest channel is 1.
  const dng_vector& CameraWhite() const { return fCameraWhite; }
  const dng_matrix& CameraToXYZD50() const { return fCameraToPCS; }
  const dng_matrix& XYZD50ToCamera() const { return fPCStoCamera; }

  Matrices FindXYZtoCamera(const dng_xy_coord& white) const;
  /// The white that the camera records as this neutral.
  dng_xy_coord WhiteForNeutral(const dng_vector& neutral) const;

 private:
  uint32_t fChannels;
  std::array<double, 2> fTemperature{};  ///< The lower first.
  std::array<Matrices, 2> fMatrices;
  dng_matrix fAnalogBalance;
  dng_xy_coord fWhiteXY;
  dng_vector fCameraWhite;
  dng_matrix fCameraToPCS;
  dng_matrix fPCStoCamera;
};
