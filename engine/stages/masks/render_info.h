#pragma once

#include <memory>

#include "foundation/core/fingerprint.h"
#include "foundation/geometry/ellipse.h"

class zv_negative;
class zv_warp_mapping;
struct zv_adjust_params;
struct zv_level_geometry;
struct zv_params;

/// Takes masks, which are drawn on the unit square of the unwarped picture, to the grid of one render.
class zv_local_correction_render_info {
 public:
  /// Without settings there is no warp.
  zv_local_correction_render_info(const zv_negative& negative, const zv_params* params, const zv_level_geometry& level);
  ~zv_local_correction_render_info();

  const zv_warp_mapping& Mapping() const { return *fMapping; }

  dng_point_real64 MapPoint(dng_point_real64 point) const;
  /// The radius is a fraction of the picture's longer side.
  zv_ellipse MapDab(dng_point_real64 center, double radius) const;
  dng_rect DabBounds(dng_point_real64 center, double radius) const { return MapDab(center, radius).IntegerBounds(); }

  /// Of what decides where a mask falls.
  const dng_fingerprint& GeometryDigest() const { return fGeometryDigest; }
  /// Also of the pixels that a mask may follow.
  const dng_fingerprint& RenderDigest() const { return fRenderDigest; }

 private:
  std::unique_ptr<const zv_warp_mapping> fMapping;
  dng_fingerprint fGeometryDigest;
  dng_fingerprint fRenderDigest;
};

/// Of the adjustments that change the colours which masks follow.
dng_fingerprint ColorMaskSettingsDigest(const zv_adjust_params& adjust);
