#pragma once

#include <memory>

#include "foundation/core/fingerprint.h"
#include "settings/params.h"
#include "stages/tone/exposure_params.h"

// The picture that the tone mask and the haze are estimated from: one level in linear RGB, before any warp and any
// adjustment of tone.

class zv_pipe;

/// The negative's defaults without geometric corrections or noise reduction, and with the spots of `params`.
zv_params SceneParams(const zv_negative& negative, const zv_params& params);

/// Identifies what is made from a negative with such settings.
dng_fingerprint SceneKey(const zv_negative& negative, const zv_params& sceneParams);

struct zv_scene_pipe {
  zv_scene_pipe(zv_host& host, const zv_negative& negative, const zv_params& sceneParams, uint32_t level);
  ~zv_scene_pipe();

  /// White comes out of the pipe at 2 to the minus `fExtraExposure`.
  zv_exposure_params fExposure;
  /// Gives three planes, and has no sink yet.
  std::unique_ptr<zv_pipe> fPipe;
};
