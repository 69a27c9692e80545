#pragma once

// Lens corrections that cameras record as samples, turned into a rectilinear warp opcode.

#include <cstdint>

#include "foundation/core/memory.h"
#include "foundation/core/rect.h"
#include "negative/opcodes/warp_params.h"

class dng_negative;
class zv_info;
class zv_shared;

/// One sample of a lens curve: where a pixel at `fRadius` in the corrected picture lies in the recorded one, both in
/// units of half the diagonal of the area.
struct WarpSample {
  double fRadius = 0;
  double fValue = 0;
};

/// The base of the makers that turn a camera's lens samples into a zv_opcode_WarpRectilinear on the negative's third
/// opcode list. A reader derives one for its make, sets the fields in the constructor, overrides SampleCount and
/// GetSample (and whichever hooks it needs), and calls MakeWarpOpcode; the maker lives for that call.
///
/// Planes of samples: 0 the distortion, 1 and 2 the lateral colour of the two outer colour planes (red and blue), each
/// relative to the middle plane, which carries the distortion. Each set is fitted as r (k0 + k1 r^2 + k2 r^4 + k3 r^6).
class zv_vendor_warp_maker : dng_uncopyable {
 public:
  using Coefficients = dng_warp_params::Radial;
  static constexpr uint32_t kDistortionPlane = 0;
  static constexpr uint32_t kFirstCAPlane = 1;
  static constexpr uint32_t kSecondCAPlane = 2;

  virtual ~zv_vendor_warp_maker() = default;

  /// Appends the opcode when ComputeWarpParams succeeds; nothing otherwise. `area` is the active area.
  void MakeWarpOpcode(dng_negative& negative, const zv_shared& shared, const zv_info& info, const dng_rect& area) const;
  /// Fits the sets that the fields switch on and fills `params`: one plane for distortion only, three when lateral
  /// colour was fitted. False when nothing could be fitted.
  bool ComputeWarpParams(const dng_negative& negative, const zv_shared& shared, const zv_info& info,
                         const dng_rect& area, dng_warp_params_rectilinear& params) const;

  // Set by subclasses in their constructors.

  uint32_t fOpcodeFlags = 0;  ///< Of the opcode made; 1 lets a reader skip it.
  bool fAutoScale = false;    ///< Scale the fitted distortion so that the corrected picture fills the area.
  bool fAllowEnlarge = true;  ///< Whether that scale may exceed 1.
  const char* fName = "Vendor";
  bool fHasDistortion = false;
  bool fHasLateralCA = false;
  bool fRescaleToArea = true;  ///< Re-centre on the level-0 bounds and convert the coefficients to their extent.
  bool fAdjustParams = false;  ///< Call AdjustParams on the finished parameters.

 protected:
  zv_vendor_warp_maker() = default;

  /// How many samples a plane has; 0 for none.
  virtual uint32_t SampleCount(const zv_shared& shared, const zv_info& info, uint32_t plane) const = 0;
  virtual bool RejectSampleCount(uint32_t /*plane*/, uint32_t /*count*/) const { return false; }
  /// True for samples that must not be fitted, such as all zeros.
  virtual bool RejectSamples(const zv_shared& /*shared*/, const zv_info& /*info*/, uint32_t /*plane*/) const {
    return false;
  }
  /// Sample `index` of a plane, for a picture whose level-0 bounds are `bounds`. May raise for a plane it lacks.
  virtual WarpSample GetSample(uint32_t index, const zv_shared& shared, const zv_info& info, const dng_rect& bounds,
                               uint32_t plane) const = 0;

  /// After a successful distortion fit, before any automatic scale.
  virtual void AdjustDistortion(const zv_shared& /*shared*/, const zv_info& /*info*/,
                                Coefficients& /*distortion*/) const {}
  /// Only with fAdjustParams: the finished parameters, over the active area.
  virtual void AdjustParams(const zv_shared& /*shared*/, const zv_info& /*info*/, const dng_rect& /*area*/,
                            dng_warp_params_rectilinear& /*params*/) const {}
  /// After either lateral-colour fit succeeded; the other is then the identity or its own fit.
  virtual void AdjustLateralCA(const zv_shared& /*shared*/, const zv_info& /*info*/, Coefficients& /*first*/,
                               Coefficients& /*second*/) const {}

  /// Least squares over the plane's samples. False, with the identity, when there are none, they are rejected, or the
  /// fit fails. `area` is for subclasses.
  virtual bool FitRadialModel(const zv_shared& shared, const zv_info& info, const dng_rect& bounds,
                              const dng_rect& area, uint32_t plane, Coefficients& coefficients) const;
};
