#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/core/rect.h"
#include "geometry/warp/warp_transform.h"

class dng_host;
class dng_image;
class zv_negative;
class zv_pipe;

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

// The measurement is defined with the stages that it runs (stages/lens/).

/// The warp of the picture, from the manager's cache or measured afresh; null unless it has three or four colours and a
/// full-size image of at least 32 by 32 pixels.
std::unique_ptr<zv_warp_transform> MakeAutoLateralCAWarp(dng_host& host, const zv_negative& negative);

/// Null when the image is smaller than 32 pixels either way.
std::unique_ptr<zv_auto_lateral_ca_warp> BuildAutoLateralCAWarp(dng_host& host, const dng_image& image,
                                                                const dng_rect& crop, double aspect, double levelScale,
                                                                double linearRange, double blackLevel);

/// The two 3 x 3 medians and the logarithmic encoding of a 16-bit pipe, which also takes the black level away: what the
/// measurement works on.
void AppendStages_MedianAndEncode16(zv_pipe& pipe, uint32_t planes, double blackLevel);

/// The boundaries of tiles of about 200 pixels along one axis.
std::vector<int32_t> SplitAxisIntoTiles(int32_t start, int32_t end);
/// Tiles with fewer unclipped pixels than 95% lean on their neighbours' means.
std::vector<dng_vector> FillClippedTileMeans(int32_t rows, int32_t cols, uint32_t planes,
                                             const std::vector<double>& fractions,
                                             const std::vector<dng_vector>& means);
/// The weighted mean of each tile's 3 x 3 neighbourhood, without its smallest and largest shift.
std::vector<float> SmoothShiftGrid(const std::vector<float>& shifts, const std::vector<float>& weights, int32_t rows,
                                   int32_t cols);
