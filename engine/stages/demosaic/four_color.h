#pragma once

// The interpolators for mosaics of four colours.

#include <cstdint>

class dng_host;
class dng_image;
class dng_mosaic_info;

/// For cells of 2 x 2 that hold the four planes in reading order. The noise level is 1 for a typical camera.
void InterpolateSquare(dng_host& host, const dng_image& src, dng_image& dst, uint32_t srcPlane, double noiseLevel);

/// Improves on the bilinear interpolation of any rectangular pattern, by the differences between its colours.
void SmoothGeneric(dng_host& host, const dng_image& bilinear, dng_image& dst, const dng_mosaic_info& mosaic);
