#pragma once

#include "stages/retouch/methods/transfer.h"

/// Measures, in stops, how the source differs from the destination along the spot's outline; spreads that over `area`
/// through a Gaussian pyramid; and takes it off the source. From version 1 on the pyramid's levels are normalised,
/// which lets each part of the outline reach further in, and version 2 does that more gently.
void HealSpotGaussian(dng_host& host, const dng_image& source, dng_image& destination, const dng_rect& area,
                      const zv_spot_transfer& transfer, uint32_t healVersion);
