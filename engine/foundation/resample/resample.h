#pragma once

#include "foundation/core/rect.h"

class dng_host;
class dng_image;
class dng_resample_function;

/// Stretches one area of the source over one of the destination, on the host's threads. Neither may be empty.
void ResampleImageByTask(dng_host& host, const dng_image& srcImage, dng_image& dstImage, const dng_rect& srcBounds,
                         const dng_rect& dstBounds, const dng_resample_function& kernel);
