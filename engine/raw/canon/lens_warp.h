#pragma once

#include "geometry/lens/vendor_warp_maker.h"

/// The distortion and lateral colour that Canon's maker notes sample: radii in pixels, values over 8192.
class zv_canon_warp_maker final : public zv_vendor_warp_maker {
 public:
  /// Lateral colour is fitted only for the models whose samples of it are known to be sound.
  zv_canon_warp_maker(const zv_shared& shared, uint32_t cameraCode);

 protected:
  uint32_t SampleCount(const zv_shared& shared, const zv_info& info, uint32_t plane) const override;
  WarpSample GetSample(uint32_t index, const zv_shared& shared, const zv_info& info, const dng_rect& bounds,
                       uint32_t plane) const override;
};
