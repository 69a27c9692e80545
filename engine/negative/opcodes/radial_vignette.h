#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/math/function_1d.h"
#include "foundation/routines/mapping.h"
#include "negative/opcodes/opcode.h"

/// The gain is 1 + k0 r^2 + k1 r^4 + ... + k4 r^10, where r is 1 in the corner farthest from the centre.
struct dng_vignette_radial_params {
  bool IsNOP() const { return fCoefficients == decltype(fCoefficients){}; }
  bool IsValid() const;

  std::array<double, 5> fCoefficients{};
  dng_point_real64 fCenter = {0.5, 0.5};  ///< In fractions of the image.
};

/// The gain, by the square of the radius.
class dng_vignette_radial_function final : public dng_1d_function {
 public:
  explicit dng_vignette_radial_function(const dng_vignette_radial_params& params) : fParams(params) {}

  double Evaluate(double x) const override;

 private:
  dng_vignette_radial_params fParams;
};

class dng_opcode_FixVignetteRadial : public dng_inplace_opcode {
 public:
  explicit dng_opcode_FixVignetteRadial(const dng_vignette_radial_params& params, uint32_t flags = 0);
  explicit dng_opcode_FixVignetteRadial(dng_stream& stream);

  bool IsNOP() const override { return fParams.IsNOP(); }
  void PutData(dng_stream& stream) const override;
  PixelType BufferPixelType(PixelType) override { return PixelType::kFloat; }
  void Prepare(dng_negative& negative, const OpcodeRun& run) override;
  void ProcessArea(dng_negative& negative, uint32_t threadIndex, dng_pixel_buffer& buffer, const dng_rect& dstArea,
                   const dng_rect& imageBounds) override;

  /// What is applied to that negative; a subclass may soften it.
  virtual dng_vignette_radial_params GetParams(const dng_negative&) const { return fParams; }

 private:
  void BuildGainTable(const dng_vignette_radial_params& params, dng_memory_allocator& allocator);

  dng_vignette_radial_params fParams;
  RadialGrid fGrid;  ///< From pixel (0, 0).
  uint32_t fTableOutputBits = 0;
  std::unique_ptr<dng_memory_block> fGainTable;
};

/// Holds the gain in the corners to 2.5 for the phones whose files ask for more than their noise allows.
class zv_opcode_FixVignetteRadial final : public dng_opcode_FixVignetteRadial {
 public:
  using dng_opcode_FixVignetteRadial::dng_opcode_FixVignetteRadial;

  dng_vignette_radial_params GetParams(const dng_negative& negative) const override;
};
