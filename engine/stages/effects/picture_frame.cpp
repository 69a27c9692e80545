/*
 * Undoes the source transform, then moves the crop corner to the origin and scales by 2^level: at
 * level 2, pixel (t + 1, l) lands on (4, 0).
 */
#include "stages/effects/picture_frame.h"

#include "render/context/level_geometry.h"

dng_matrix GridToFullSize(const zv_level_geometry& level) {
  const double scale = 1 << level.fLevel;
  const dng_matrix_3by3 levelToFullSize(scale, 0, -scale * level.fCropArea.t,  //
                                        0, scale, -scale * level.fCropArea.l,  //
                                        0, 0, 1);
  return levelToFullSize * Invert(level.fSourceTransform);
}
