#pragma once

class zv_flatten_raw_noise_curve;
class zv_pipe;

enum class FlatNoiseDirection { kFlatten, kRestore };

struct zv_flat_noise_options {
  /// Evaluates the curve's formula in floats, where otherwise a table of it serves.
  bool fExact = false;
  /// Lets the results of the formula leave 0..1.
  bool fOverRange = false;
};

/// Takes three planes into or out of the encoding in which their noise is equally strong at every brightness.
void AppendStage_ApplyFlatNoise(zv_pipe& pipe, const zv_flatten_raw_noise_curve& curve, FlatNoiseDirection direction,
                                const zv_flat_noise_options& options = {});
