#pragma once

// The interpolators of sensors whose odd columns lie half a row lower than the even ones. The mosaic is in its
// canonical form: odd columns green; even rows red at columns 4k and blue at 4k + 2, odd rows the other way round.
// Each reads one plane of 16-bit samples and writes red, green and blue.

#include <cstdint>

class dng_host;
class dng_image;

/// The full interpolation: `dst` has twice the rows of `src`, each source row giving an upper and a lower one.
/// Sharpens the result when `srcPlane` is 0, the plane of a sensor's main samples.
void RunFujiInterpolator(dng_host& host, const dng_image& src, dng_image& dst, uint32_t srcPlane);

/// A quick preview of the same rows and half the columns.
void RunFastFuji1by2(dng_host& host, const dng_image& src, dng_image& dst, uint32_t srcPlane);

/// A quick preview of half the rows and a quarter of the columns, each pixel from one cell of 2 x 4.
void RunFastFuji2by4(dng_host& host, const dng_image& src, dng_image& dst, uint32_t srcPlane);
