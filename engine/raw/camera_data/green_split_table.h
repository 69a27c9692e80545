#pragma once

#include <cstdint>

#include "stages/demosaic/green_balance.h"

class dng_string;

/// The green split of a camera, from its model's name: what the engine's start installs for the demosaic
/// (`InstallGreenSplitSource`). A focal length of 0 is an unknown lens.
zv_green_split_params CameraGreenSplitParams(const dng_string& model, uint32_t iso, double noiseReductionApplied,
                                             double focalLength);
