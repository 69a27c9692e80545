#pragma once

// Gives transparent pixels the colour of the nearest solid one, so that resampling pulls no fringe into the edges.

#include <memory>

class dng_host;
class dng_image;

/// A 16-bit image that is 65535 where `alpha` is at most the threshold, and 0 at the solid pixels. The threshold is a
/// 16-bit level for an integer image.
std::unique_ptr<dng_image> MakeDefringeMap(dng_host& host, const dng_image& alpha, float threshold);

/// Copies the first planes of `src` to `dst`, which may be the same image, filling the marked pixels. The map is left
/// holding the distances, rows plus columns, over which they were filled.
void Defringe(dng_host& host, const dng_image& src, dng_image& dst, dng_image& map);

/// Fills the pixels that are wholly transparent.
void DefringeImage(dng_host& host, const dng_image& src, dng_image& dst, const dng_image& alpha);
