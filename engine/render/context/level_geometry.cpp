/*
 * Works out the scales and areas that link a level's pixels to the output. The scales are computed
 * from the matrices at each call, so they change when a transform is set or folded.
 */
#include "render/context/level_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "negative/engine_negative.h"

zv_level_geometry::zv_level_geometry(const zv_negative& negative, uint32_t level)
    : fNegative(&negative),
      fLevel(level),
      fFullSize(level == 0),
      fLevelBounds(negative.GetLevelBounds(level)),
      fCropArea(negative.LevelBounds(level)),
      fSourceArea(fLevelBounds) {}

double zv_level_geometry::PixelScale() const {
  return fNegative->LevelToOriginalScale(fLevel) * TransformScale(fSourceTransform);
}

// Each level counts as half the one before: level 2 with an identity source transform gives 0.25.
double zv_level_geometry::SourceScale() const {
  return std::ldexp(TransformScale(fSourceTransform), -static_cast<int>(fLevel));
}

double zv_level_geometry::ResampleScale() const {
  return TransformScale(fEnlargeTransform * fReduceTransform * fRenderTransform);
}

void zv_level_geometry::FoldIntoSource(dng_point size) {
  // Combined before the two are reset, with the rightmost matrix acting first.
  fSourceTransform = fReduceTransform * fRenderTransform * fSourceTransform;
  fRenderTransform.SetIdentity(3);
  fReduceTransform.SetIdentity(3);
  // An output of 1000 by 800 enlarged twofold needs 500 by 400 of the grid, plus a pixel on each
  // side.
  fSourceArea = MapRectBounds(Invert(fEnlargeTransform), dng_rect(size)).Padded(1);
}

double TransformScale(const dng_matrix& m) {
  // The diagonal (1, 1) has length √2, so a plain scale of 0.5 gives 0.5 and a rotation gives 1.
  return std::hypot(m[0][0] + m[0][1], m[1][0] + m[1][1]) / std::numbers::sqrt2;
}

dng_rect MapRectBounds(const dng_matrix& matrix, const dng_rect& rect) {
  // All four corners are needed, as a rotation can make any of them the outermost.
  const dng_rect_real64 r = rect;
  const dng_point_real64 p[] = {MapAffine(matrix, {r.t, r.l}), MapAffine(matrix, {r.t, r.r}),
                                MapAffine(matrix, {r.b, r.l}), MapAffine(matrix, {r.b, r.r})};
  const auto [top, bottom] = std::minmax({p[0].v, p[1].v, p[2].v, p[3].v});
  const auto [left, right] = std::minmax({p[0].h, p[1].h, p[2].h, p[3].h});
  return {FloorTo<int32_t>(top), FloorTo<int32_t>(left), CeilTo<int32_t>(bottom), CeilTo<int32_t>(right)};
}
