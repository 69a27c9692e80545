#pragma once

#include <array>
#include <cstdint>

#include "foundation/core/rect.h"
#include "geometry/lens/vendor_warp_maker.h"

class zv_negative;
class zv_info;
class zv_shared;

/// The lens records of an Olympus maker note, as the corrections read them.
struct zv_olympus_lens {
  uint32_t fKind = 0;                   ///< 3 when the distortion coefficients are valid.
  std::array<double, 4> fDistortion{};  ///< k0 (the scale), k1, k2, k3.
  std::array<double, 6> fLateral{};     ///< c10, c11, c12 of the first outer plane, c20, c21, c22 of the second.
  bool fLateralOff = false;

  static zv_olympus_lens From(const zv_shared& shared);
};

/// The distortion and lateral colour of Olympus lenses, sampled at ten radii.
class zv_olympus_warp_maker : public zv_vendor_warp_maker {
 public:
  zv_olympus_warp_maker(const zv_olympus_lens& lens, uint32_t code);

 protected:
  uint32_t SampleCount(const zv_shared& shared, const zv_info& info, uint32_t plane) const override;
  bool RejectSamples(const zv_shared& shared, const zv_info& info, uint32_t plane) const override;
  WarpSample GetSample(uint32_t index, const zv_shared& shared, const zv_info& info, const dng_rect& bounds,
                       uint32_t plane) const override;

 private:
  zv_olympus_lens fLens;
};

/// Appends the warp of the lens records to opcode list 3, through the warp maker for the models that it knows and
/// directly from the coefficients for the others. Raises kErrorProgram when the crop reaches farther from the centre
/// than the active area.
void ApplyOlympusLensCorrection(const zv_shared& shared, const zv_info& info, const dng_rect& activeArea,
                                zv_negative& negative);
