#pragma once

#include <cstdint>

#include "geometry/lens/vendor_warp_maker.h"

/// The distortion polynomial and the lateral-colour tables of a Samsung maker note. The polynomial is fitted as it
/// stands, the tables by least squares, each relative to half the diagonal of the active area.
class zv_samsung_warp_maker : public zv_vendor_warp_maker {
 public:
  /// Sets which corrections the record allows. `code` chooses the weights of the two colour tables.
  zv_samsung_warp_maker(const zv_shared& shared, uint32_t code);
  ~zv_samsung_warp_maker() override;

 protected:
  uint32_t SampleCount(const zv_shared& shared, const zv_info& info, uint32_t plane) const override;
  bool RejectSampleCount(uint32_t plane, uint32_t count) const override;
  bool RejectSamples(const zv_shared& shared, const zv_info& info, uint32_t plane) const override;
  WarpSample GetSample(uint32_t index, const zv_shared& shared, const zv_info& info, const dng_rect& bounds,
                       uint32_t plane) const override;
  bool FitRadialModel(const zv_shared& shared, const zv_info& info, const dng_rect& bounds, const dng_rect& area,
                      uint32_t plane, Coefficients& coefficients) const override;

 private:
  double fRedScale = 0.5;
  double fBlueScale = 0.5;
};
