#pragma once

#include <cstdint>

#include "foundation/math/matrix.h"

class dng_host;
class dng_image;
class zv_negative;

struct zv_bayer_options {
  uint32_t fSrcPlane = 0;
  bool fHasGreenSplit = false;
  double fNoiseLevel = 1;  ///< 1 for a typical camera at its base speed.
  dng_vector fCameraNeutral = {};
  bool fForPreview = false;  ///< Leaves out the slowest steps.
};

/// The full-quality demosaic. Red lies where both coordinates are even. The negative tells the camera, its exposure
/// and the black level.
void InterpolateBayer(dng_host& host, const zv_negative& negative, const dng_image& src, dng_image& dst,
                      const zv_bayer_options& options);

/// What makes a neutral's three colours equal, without raising any of them.
dng_vector ComputeBayerGains(const dng_vector& cameraNeutral);
