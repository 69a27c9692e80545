#pragma once

#include <memory>

#include "negative/opcodes/warp_opcodes.h"

/// The engine's rectilinear warp: parameters without tangential terms render through the radial warp stage, others
/// as the DNG opcode does. Reads and writes the DNG opcode's data unchanged.
class zv_opcode_WarpRectilinear final : public dng_opcode_WarpRectilinear {
 public:
  using dng_opcode_WarpRectilinear::dng_opcode_WarpRectilinear;
  ~zv_opcode_WarpRectilinear() override;

  /// Replaces the image with a new one. Errors of the radial stage end the application.
  void Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) override;
};

/// For InstallEngineWarpRectilinear.
std::unique_ptr<dng_opcode> ReadEngineWarpRectilinear(dng_stream& stream);
