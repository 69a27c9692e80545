#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/core/rect.h"
#include "geometry/warp/warp_transform.h"

class dng_host;
class zv_negative;

/// Moves the samples of each plane but the second by shifts measured on the picture itself, so that the planes come
/// into register. Points map to themselves.
class zv_auto_lateral_ca_warp final : public zv_warp_transform {
 public:
  static constexpr int32_t kReferencePlane = 1;

  struct Measurement {
    int32_t fRows = 0;
    int32_t fCols = 0;
    /// Of each tile, row by row, in fractions of the default crop.
    std::vector<dng_rect_real64> fTiles;
    /// By plane, then tile: in fractions of the default crop's width and height.
    std::array<std::vector<float>, 4> fShiftsH, fShiftsV;
  };

  zv_auto_lateral_ca_warp(double aspect, uint32_t planes, Measurement measurement)
      : zv_warp_transform(aspect), fPlanes(planes), fMeasured(std::move(measurement)) {}

  const Measurement& Measured() const { return fMeasured; }

  std::unique_ptr<zv_warp_transform> Clone() const override { return std::make_unique<zv_auto_lateral_ca_warp>(*this); }
  bool IsSame(const zv_warp_transform& other) const override;
  void Fingerprint(dng_stream& stream) const override;

  dng_point_real64 WarpPoint(dng_point_real64 point) const override { return point; }
  dng_point_real64 UnwarpPoint(dng_point_real64 point) const override { return point; }
  bool IsPlaneDependent() const override { return true; }
  bool MovesPlane(int32_t plane) const override { return plane != kReferencePlane && !fMeasured.fTiles.empty(); }

  /// Places the measurement on the source bounds, and holds results within the source clamp.
  void PreparePixelMapping(dng_host& host, const zv_warp_grids& grids) override;
  double ExtraMargin() const override { return fExtraPixels; }
  void MapPixelCoordinates(PlaneSet<float, 2> positions, AreaSize size, int32_t plane) const override;

 private:
  uint32_t fPlanes;
  Measurement fMeasured;
  dng_rect fReference;
  dng_rect fClamp;
  std::array<std::vector<float>, 4> fPixelShiftsH, fPixelShiftsV;
  double fExtraPixels = 0;
};

/// Measures the picture's own lateral CA. The measurement runs stages, so stages/lens/ defines it and the engine's
/// start installs it here, for the chain of warps to call.
using zv_auto_lateral_ca_measure = std::unique_ptr<zv_warp_transform> (*)(dng_host& host, const zv_negative& negative);
void InstallAutoLateralCAMeasure(zv_auto_lateral_ca_measure measure);

/// The installed measurement's warp; raises kErrorProgram before InstallAutoLateralCAMeasure.
std::unique_ptr<zv_warp_transform> MeasureAutoLateralCA(dng_host& host, const zv_negative& negative);
