#pragma once

#include <array>

#include "foundation/core/rect.h"

class dng_matrix;
class dng_md5_printer;

/// Top-left, top-right, bottom-right, bottom-left.
using zv_crop_corners = std::array<dng_point_real64, 4>;

/// A rectangle that may be rotated, in fractions of the picture's height and width. Two opposite corners are stored;
/// the other two follow from the angle and the picture's aspect ratio. A new crop is not valid, which means "no crop".
/// Wherever it appears, `aspect` is the whole picture's, as `dng_negative::DefaultCropAspectRatio` gives it.
struct zv_crop_params {
  static constexpr double kMaxAngle = 45;

  double fTop = 0;
  double fLeft = 0;
  double fBottom = 0;
  double fRight = 0;
  double fAngle = 0;  ///< Degrees.

  /// The output size asked for, or 0.
  double fWidth = 0;
  double fHeight = 0;

  /// Keeps the crop within the part of a warped picture that has pixels.
  bool fConstrainToWarp = DefaultConstrainToWarp();
  /// Keeps it within the picture. Radial masks, which may cross the edge, clear this.
  bool fBounds = true;

  static bool DefaultConstrainToWarp();
  static zv_crop_params FullFrame();

  bool IsValid() const;
  bool IsFullFrame() const { return fTop == 0 && fLeft == 0 && fBottom == 1 && fRight == 1 && fAngle == 0; }

  /// To the full frame, and to no crop. Both keep `fBounds`.
  void Reset();
  void Clear();

  zv_crop_corners Corners(double aspect) const;
  /// A parallelogram of whole pixels on a picture of that size, inside it while `fBounds` is set.
  std::array<dng_point, 4> PixelCorners(dng_point imageSize, double aspect) const;

  /// The crop's width over its height; 0 when it is not valid.
  double AspectRatio(double aspect) const;

  /// Moves the corners of an upright crop onto pixel boundaries.
  void SnapToPixels(zv_crop_corners& corners, dng_point imageSize) const;

  /// Maps the pixels (v, h, 1) of `area`, which holds the whole picture, so that the crop fills 0..`outputSize`.
  /// The crop is snapped to the pixels of `imageSize` unless that is zero. Raises when it encloses no area.
  dng_matrix MakeTransform(double aspect, const dng_rect& area, dng_point outputSize, dng_point imageSize) const;

  /// Shrinks the crop about its centre and moves it until it lies within the picture, while `fBounds` is set.
  void FitToImage(double aspect);

  /// Clears a crop that is not valid or encloses no area, and fits any other. Returns whether a crop remains.
  bool ConstrainToImage(double aspect);

  void AddToDigest(dng_md5_printer& printer) const;

  bool operator==(const zv_crop_params&) const = default;
};
