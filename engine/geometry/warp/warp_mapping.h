#pragma once

#include <cstdint>
#include <memory>

#include "foundation/core/fingerprint.h"
#include "foundation/geometry/area_transform.h"

class dng_host;
class zv_negative;
class zv_pipe;
class zv_warp_transform;
struct zv_level_geometry;
struct zv_params;

/// The way from the unwarped picture, in fractions of its sides, to the grid on which a render's stages work.
class zv_warp_mapping {
 public:
  /// Without settings there is no warp. With `noLateralCA` all planes are mapped alike.
  zv_warp_mapping(const zv_negative& negative, const zv_params* params, const zv_level_geometry& level,
                  bool noLateralCA);

  /// Null when the grid is the level's own and nothing is warped, so that a level's images serve as they are.
  dng_fingerprint Fingerprint() const;

  dng_point_real64 MapPoint(dng_point_real64 point) const { return fShapes.MapPoint(point); }
  /// The radius is a fraction of the picture's longer side.
  zv_ellipse MapEllipse(const zv_circle& circle) const;
  zv_ellipse MapEllipseShape(const zv_ellipse& ellipse) const;
  dng_quad MapQuad(const dng_quad& quad) const { return fShapes.MapQuad(quad); }

  /// Appends the stages that take an image of the level to the grid. With `nonlinear` they filter in the square-root
  /// encoding, for samples that have that black level.
  void WarpImage(dng_host& host, zv_pipe& pipe, uint32_t planes, bool nonlinear, double blackLevel = 0) const;

  /// Null when no correction applies.
  const zv_warp_transform* Warp() const { return fWarp.get(); }
  /// All that follows the warp; acts on (v, h, 1).
  const dng_matrix& NormToRender() const { return fShapes.fForward; }
  const dng_rect& ImageBounds() const { return fImageBounds; }
  const dng_rect& DstArea() const { return fDstArea; }
  double Aspect() const { return fShapes.fAspect; }
  /// How much longer, on the picture, a step to the grid's next column is than one to its next row.
  double Anisotropy() const;

 private:
  bool fNoLateralCA;
  std::shared_ptr<const zv_warp_transform> fWarp;
  dng_matrix fToRender;  ///< From the level's pixels.
  dng_rect fSrcArea;
  dng_rect fImageBounds;
  dng_rect fDstArea;
  zv_area_transform fShapes;
};
