#pragma once

#include "stages/retouch/methods/transfer.h"

/// Copies the source's pixels through the shape's feathered mask. The two images may be one.
void CloneSpot(dng_host& host, const dng_image& source, dng_image& destination, const zv_spot_transfer& transfer);
