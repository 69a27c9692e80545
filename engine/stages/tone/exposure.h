#pragma once

#include "kernels/tone/exposure.h"

struct zv_exposure_params;
struct zv_render_pipe_context;

/// A float stage that can itself bring its samples above 1 back, as an exposure that does nothing else would after it:
/// the pipe then runs one float stage where it ran two, which lets it convert the samples as it goes.
class zv_limiting_stage {
 public:
  /// From now on, ends with the limit of the exposure with `params`, and takes its range mode.
  virtual void TakeLimit(const ExposureParams& params) = 0;

 protected:
  ~zv_limiting_stage() = default;
};

/// Exposure, whites and blacks of the 2012 process, with local exposure. The parameters need their `fToneMappedStats`.
void AppendStage_Exposure(const zv_render_pipe_context& context, const zv_exposure_params& exposure);

/// Appends nothing unless a correction sets whites or blacks.
void AppendStage_LocalWhitesBlacks(const zv_render_pipe_context& context);
