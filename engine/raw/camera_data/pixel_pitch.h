#pragma once

#include "foundation/core/point.h"

class dng_string;

struct zv_pixel_pitch {
  double fMicrometers = 0;  ///< 0 for an unknown camera.
  bool fReplaces = false;   ///< The camera's own tags are known to be wrong.
};

/// The reduced raw formats of a camera, told by the picture's size, have the pitch of their coarser grid.
zv_pixel_pitch SensorPixelPitch(const dng_string& model, dng_point originalSize);
