#pragma once

#include "negative/opcodes/opcode.h"
#include "negative/opcodes/warp_params.h"

/// Undoes a lens's distortion and lateral chromatic aberration.
class dng_opcode_WarpRectilinear : public dng_opcode {
 public:
  explicit dng_opcode_WarpRectilinear(const dng_warp_params_rectilinear& params, uint32_t flags = 0);
  explicit dng_opcode_WarpRectilinear(dng_stream& stream);

  const dng_warp_params_rectilinear& Params() const { return fParams; }
  /// Whether it corrects distortion, which moves every plane.
  bool AllPlanesWarped() const { return WarpedPlaneCount() == fParams.fPlanes; }
  /// Whether it may move the planes against each other.
  bool AnyPlaneWarped() const { return fParams.fPlanes > 1 && WarpedPlaneCount() != 0; }

  bool IsNOP() const override { return fParams.IsNOPAll(); }
  bool IsValidForNegative(const dng_negative& negative) const override { return fParams.IsValidForNegative(negative); }
  void PutData(dng_stream& stream) const override;
  void Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) override;

 private:
  uint32_t WarpedPlaneCount() const;

  dng_warp_params_rectilinear fParams;
};

/// The engine's form of the opcode read from a file, which renders radial parameters through a stage of its own. That
/// stage lies with the warps, which the engine's start installs here as the maker of the opcode.
using zv_opcode_reader = std::unique_ptr<dng_opcode> (*)(dng_stream& stream);
void InstallEngineWarpRectilinear(zv_opcode_reader reader);
/// Raises kErrorProgram before InstallEngineWarpRectilinear.
std::unique_ptr<dng_opcode> MakeEngineWarpRectilinear(dng_stream& stream);

/// Turns a fisheye's picture into a perspective one.
class dng_opcode_WarpFisheye final : public dng_opcode {
 public:
  explicit dng_opcode_WarpFisheye(const dng_warp_params_fisheye& params, uint32_t flags = 0);
  explicit dng_opcode_WarpFisheye(dng_stream& stream);

  bool IsValidForNegative(const dng_negative& negative) const override { return fParams.IsValidForNegative(negative); }
  void PutData(dng_stream& stream) const override;
  void Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) override;

 private:
  dng_warp_params_fisheye fParams;
};
