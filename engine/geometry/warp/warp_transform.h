#pragma once

#include <cstdint>
#include <memory>

#include "foundation/core/fingerprint.h"
#include "foundation/geometry/area_transform.h"
#include "foundation/image/plane_view.h"

class dng_host;
class dng_stream;

/// The pixel grids between which a warp is to map.
struct zv_warp_grids {
  dng_rect fSrcClamp;   ///< Source positions are held within these pixels.
  dng_rect fMidClamp;   ///< The same between two links of a chain.
  dng_rect fDstArea;    ///< The output over which the estimates are taken.
  dng_rect fModelArea;  ///< The level's whole picture, on which a lens model is placed; a chain passes it on as it is.
  dng_rect fSrcBounds;  ///< What the unit square spans in the source, and in the output.
  dng_rect fDstBounds;
  bool fEstimate = false;  ///< Whether MaxScale and MaxShear will be asked for.
};

/// One geometric correction. Warping leads from the picture as the sensor saw it to the corrected one.
///
/// Points, circles and ellipses are in fractions of the default crop, a radius in fractions of its longer side. After
/// PreparePixelMapping any number of threads may use the const members.
class zv_warp_transform : public zv_shape_warp {
 public:
  static constexpr int32_t kAllPlanes = -1;

  virtual std::unique_ptr<zv_warp_transform> Clone() const = 0;
  virtual bool IsSame(const zv_warp_transform& other) const = 0;
  /// Transforms that write the same bytes warp a picture alike.
  virtual void Fingerprint(dng_stream& stream) const = 0;
  dng_fingerprint FingerprintDigest() const;

  virtual dng_point_real64 WarpPoint(dng_point_real64 point) const = 0;
  virtual dng_point_real64 UnwarpPoint(dng_point_real64 point) const = 0;
  zv_circle WarpCircle(const zv_circle& circle) const;
  zv_circle UnwarpCircle(const zv_circle& circle) const;
  zv_ellipse WarpEllipse(const zv_ellipse& ellipse) const;
  zv_ellipse UnwarpEllipse(const zv_ellipse& ellipse) const;

  /// Whether each colour plane has a warp of its own.
  virtual bool IsPlaneDependent() const { return false; }
  /// Whether the plane's pixels may come from other places than their own; one that says no leaves them all in place.
  virtual bool MovesPlane(int32_t /*plane*/) const { return true; }
  /// Whether some of the output may have no source.
  virtual bool MayUncover() const { return true; }

  virtual void PreparePixelMapping(dng_host& host, const zv_warp_grids& grids) = 0;
  /// The greatest distance between the sources of two neighbouring output pixels.
  virtual double MaxScale() const { return 1; }
  /// In `h`, source columns for each output row; in `v`, source rows for each output column.
  virtual dng_point_real64 MaxShear() const { return {}; }
  /// Source pixels that a tile needs beyond its scaled size.
  virtual double ExtraMargin() const { return 0; }
  /// Replaces output positions, the rows and then the columns, by their sources. Pixel centres are whole numbers.
  virtual void MapPixelCoordinates(PlaneSet<float, 2> positions, AreaSize size, int32_t plane) const = 0;

  /// Of the default crop, in square pixels.
  double Aspect() const { return fAspect; }

 protected:
  explicit zv_warp_transform(double aspect) : fAspect(aspect) {}

 private:
  dng_point_real64 MapPoint(dng_point_real64 point) const final { return WarpPoint(point); }
  dng_point_real64 UnmapPoint(dng_point_real64 point) const final { return UnwarpPoint(point); }
  zv_circle MapCircle(const zv_circle& circle) const final { return WarpCircle(circle); }
  zv_circle UnmapCircle(const zv_circle& circle) const final { return UnwarpCircle(circle); }
  zv_ellipse MapEllipse(const zv_ellipse& ellipse) const final;
  zv_ellipse UnmapEllipse(const zv_ellipse& ellipse) const final;

  double fAspect;
};

/// The warp by `first` and then by `second`; either may be null.
std::unique_ptr<zv_warp_transform> ConcatenateWarps(std::unique_ptr<zv_warp_transform> first,
                                                    std::unique_ptr<zv_warp_transform> second);

/// Leaves room for what one link of a chain pushes outside and the next pulls back in.
dng_rect GrowRectByHalf(const dng_rect& rect);
