#pragma once

#include "stages/retouch/methods/transfer.h"

/// Stretches a smooth membrane over the spot, and another over the source, each solved from coarse to fine. The result
/// is the first, plus the source's departure from the second scaled by the ratio of the two.
void HealSpotPoisson(dng_host& host, const dng_image& source, dng_image& destination, const dng_rect& area,
                     const zv_spot_transfer& transfer, const dng_rect& imageBounds);
