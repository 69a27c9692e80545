#pragma once

#include <cstdint>

#include "foundation/core/rect.h"
#include "foundation/math/matrix.h"
#include "settings/output/output_options.h"

class zv_negative;
struct zv_params;

/// Which level of a negative a render reads, and the way from its pixels to those of the output. The four matrices act
/// on (v, h, 1), in the order of their declaration. Most stages work on the grid between the first two.
struct zv_level_geometry {
  /// The level as it is, with identity matrices. Raises kErrorProgram for a level that the negative lacks.
  zv_level_geometry(const zv_negative& negative, uint32_t level);

  /// The size of the stages' grid over that of the camera's full picture, and over that of level 0.
  double PixelScale() const;
  double SourceScale() const;
  /// From the stages' grid to the final pixels.
  double ResampleScale() const;

  /// Makes the source transform go all the way to the output, of that size, short only of an enlargement.
  void FoldIntoSource(dng_point size);

  const zv_negative* fNegative;
  uint32_t fLevel;
  /// The pixels are the sensor's own, so sharpening and noise reduction work at the scale that they were made for.
  bool fFullSize;

  dng_rect fLevelBounds;  ///< Of the level's image.
  dng_rect fCropArea;     ///< The part of it that is the picture.
  dng_rect fSourceArea;   ///< What the render needs of the stages' grid.

  dng_point fOutputSize;  ///< At which output sharpening is applied.
  dng_point fFinalSize;

  /// The identity, unless the render keeps a reduced or rotated copy of its source for the next one.
  dng_matrix fSourceTransform = dng_matrix::Identity(3);
  dng_matrix fRenderTransform = dng_matrix::Identity(3);
  /// From the output size to the final one; at most one of them is not the identity.
  dng_matrix fReduceTransform = dng_matrix::Identity(3);
  dng_matrix fEnlargeTransform = dng_matrix::Identity(3);

  zv_output_sharpen_params fOutputSharpen;  ///< Off where there is none.
  /// The transforms crop and straighten the picture, so that the output is the crop.
  bool fCropApplied = false;
};

/// What the affine part of the matrix does to lengths along the diagonal.
double TransformScale(const dng_matrix& matrix);

/// The whole pixels that hold the image of a rectangle under the affine part of the matrix.
dng_rect MapRectBounds(const dng_matrix& matrix, const dng_rect& rect);
