#pragma once

#include <cstdint>

#include "geometry/lens/vendor_warp_maker.h"
#include "raw/camera_data/fujifilm_bodies.h"

class dng_negative;

/// The distortion and lateral colour that Fujifilm's RAF files sample, in percent at given radii.
class zv_fuji_warp_maker final : public zv_vendor_warp_maker {
 public:
  /// How a distortion percentage moves a sample.
  using SampleMode = FujiSampleMode;

  zv_fuji_warp_maker(const zv_info& info, uint32_t cameraCode);

 protected:
  uint32_t SampleCount(const zv_shared& shared, const zv_info& info, uint32_t plane) const override;
  bool RejectSamples(const zv_shared& shared, const zv_info& info, uint32_t plane) const override;
  WarpSample GetSample(uint32_t index, const zv_shared& shared, const zv_info& info, const dng_rect& bounds,
                       uint32_t plane) const override;
  void AdjustParams(const zv_shared& shared, const zv_info& info, const dng_rect& area,
                    dng_warp_params_rectilinear& params) const override;
  void AdjustLateralCA(const zv_shared& shared, const zv_info& info, Coefficients& first,
                       Coefficients& second) const override;

 private:
  const FujiLens& fLens;  ///< Of the body's row.
  SampleMode fMode;
};

/// Appends a radial vignette opcode to the negative's second list where the file's vignetting samples differ from
/// 100 %. Samples that cannot be fitted add nothing; only exhausted memory raises, and fails the read as it would
/// anywhere else.
void BuildFujiVignetteOpcode(const zv_info& info, uint32_t cameraCode, const dng_rect& area, dng_negative& negative);
