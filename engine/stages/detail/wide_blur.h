#pragma once

#include "foundation/core/rect.h"
#include "stages/detail/area_filters.h"
#include "stages/detail/tile_plane.h"

/// A Gaussian blur whose cost hardly grows with its width: from a width of 8 to one of 64 it works on the means of
/// square cells, as large as they can be without showing, and interpolates between them; narrower and wider, it
/// filters the pixels themselves with the exact kernel, cut at 256 taps. The cells start at the origin, so tiles agree.
class zv_wide_blur {
 public:
  /// The width is sigma times the square root of 2. Raises kErrorProgram for one that is negative or not a number.
  explicit zv_wide_blur(double width);

  bool IsIdentity() const { return fKernel.Radius() == 0; }
  /// The margin that the source needs on all sides.
  int32_t Reach() const { return (fKernel.Radius() + 2) * fCellSide; }

  /// In place. Each pixel moves by its `share`, held to 0..1, toward the blurred value; without a plane, all the way.
  void Apply(zv_pipe_worker& worker, const zv_tile_plane<float>& plane, const dng_rect& area,
             PlaneView<const float> share = {}) const;

 private:
  int32_t fCellSide;
  zv_gaussian_kernel fKernel;
};
