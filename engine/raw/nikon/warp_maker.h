#pragma once

#include "geometry/lens/vendor_warp_maker.h"

class zv_negative;

/// The lens corrections of Nikon files: the distortion that the camera samples at evenly spaced radii, and for the
/// COOLPIX P330 and P340 the lateral colour of their lens, by focal length.
class zv_nikon_warp_maker : public zv_vendor_warp_maker {
 public:
  zv_nikon_warp_maker(const zv_negative& negative, const zv_shared& shared);

 protected:
  uint32_t SampleCount(const zv_shared& shared, const zv_info& info, uint32_t plane) const override;
  bool RejectSampleCount(uint32_t plane, uint32_t count) const override;
  bool RejectSamples(const zv_shared& shared, const zv_info& info, uint32_t plane) const override;
  WarpSample GetSample(uint32_t index, const zv_shared& shared, const zv_info& info, const dng_rect& bounds,
                       uint32_t plane) const override;

 private:
  uint32_t fCode;
  double fFocalLength = -1.0;  ///< In millimetres; negative when the file gives none.
};
