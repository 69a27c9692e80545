#pragma once

// How large a picture's pixels are on its sensor, and where a lens model lies on a picture.

#include <memory>

#include "foundation/core/rect.h"
#include "geometry/lens/lens_profile.h"

class dng_stream;
class zv_negative;

/// Pixels per millimetre, vertical and horizontal, from the EXIF or the built-in table; (0, 0) when not known.
dng_point_real64 SensorPixelsPerMM(const zv_negative& negative);

struct zv_negative_resolution_info {
  double fDensityV = 0;  ///< Pixels per millimetre.
  double fDensityH = 0;
  dng_rect fBounds;  ///< Of the full-size image; empty without one.
  double fHeight = 0;
  double fWidth = 0;
  double fDefaultScaleV = 0;
  double fDefaultScaleH = 0;
  double fPixelAspectRatio = 1;
  double fLevelScale = 1;  ///< From the negative's pixels to the camera's full image.

  zv_negative_resolution_info() = default;
  explicit zv_negative_resolution_info(const zv_negative& negative);
  void Fingerprint(dng_stream& stream) const;
};

/// An area of a picture at one focal length, in millimetres of the sensor.
struct zv_sensor_geometry {
  double fAreaDensityV = 0;
  double fAreaDensityH = 0;
  double fLargerDimension = 0;  ///< Pixels.
  double fDiagonal = 0;         ///< Pixels.
  double fDiagonalMM = 0;
  double fDiagonalDensity = 0;
  double fCropFactor = 0;  ///< Against 36 x 24 mm.
  double fFocalLength = 0;
  double fFocalLengthPixels = 0;
  double fNormalizedFocalLength = 0;  ///< In units of the larger dimension.
};

/// Null where the inputs cannot give one.
std::unique_ptr<zv_sensor_geometry> MakeSensorGeometry(const zv_negative_resolution_info& info, const dng_rect& area,
                                                       double focalLength);
/// Of the full-size image at the EXIF focal length.
std::unique_ptr<zv_sensor_geometry> MakeSensorGeometryForNegative(const zv_negative& negative);

/// One lens model placed on an area of a picture, in its pixels.
struct zv_lens_model_geometry {
  dng_rect_real64 fArea;
  double fCenterY = 0;
  double fCenterX = 0;
  double fFocalLengthYPixels = 0;
  double fFocalLengthXPixels = 0;
  double fLargestDistanceY = 0;
  double fLargestDistanceX = 0;
  double fLargestNormalizedY = 0;
  double fLargestNormalizedX = 0;
  double fLargestRadius = 0;
  double fLargestRadiusSquared = 0;
  double fLargestNormalizedRadius = 0;
  double fLargestNormalizedRadiusSquared = 0;
  double fPixelAspectRatio = 1;

  /// The model's focal lengths and centre in pixels.
  zv_lens_profile_common AsPixelModel() const;
};

std::unique_ptr<zv_lens_model_geometry> MakeLensModelGeometry(const zv_negative_resolution_info& info,
                                                              const zv_lens_profile_info& profile,
                                                              const zv_lens_profile_common& model, const dng_rect& area,
                                                              double focalLength);
