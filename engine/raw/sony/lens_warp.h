#pragma once

#include <cstdint>

#include "geometry/lens/vendor_warp_maker.h"

class zv_negative;

/// The distortion and lateral colour that Sony's raw files sample at even radii, in units of 2^-14 (the lateral
/// colour also in hundredths). A plane of fewer than two samples, or more than sixteen, is not fitted.
class zv_sony_warp_maker final : public zv_vendor_warp_maker {
 public:
  zv_sony_warp_maker(bool distortion, bool lateralColor);

 protected:
  uint32_t SampleCount(const zv_shared& shared, const zv_info& info, uint32_t plane) const override;
  bool RejectSampleCount(uint32_t plane, uint32_t count) const override;
  bool RejectSamples(const zv_shared& shared, const zv_info& info, uint32_t plane) const override;
  WarpSample GetSample(uint32_t index, const zv_shared& shared, const zv_info& info, const dng_rect& bounds,
                       uint32_t plane) const override;
};

/// The lens corrections of a Sony raw over its raw area: the warp opcode of the models that correct their lenses in
/// the camera and of any file with lateral-colour samples, and the file's distortion, fitted, as the EXIF
/// LensDistortInfo where the EXIF has none.
void ApplySonyLensCorrections(zv_negative& negative, const zv_shared& shared, const zv_info& info,
                              const dng_rect& area);
