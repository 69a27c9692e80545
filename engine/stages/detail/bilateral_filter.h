#pragma once

#include "foundation/core/rect.h"

class dng_host;
class dng_image;

/// Blurs one plane of samples within 0..1 and keeps its edges, by way of a coarse grid of places and intensities.
/// The spatial sigma is in pixels, the range sigma a fraction of white.
void BilateralFilterDownsample(dng_host& host, const dng_image& src, dng_image& dst, const dng_rect& dstArea,
                               double spatialSigma, double rangeSigma);

/// The part of the source that the grid for `dstArea` covers.
dng_rect BilateralGridSourceArea(const dng_image& src, const dng_rect& dstArea, double spatialSigma);
