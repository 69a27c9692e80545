#pragma once

#include <memory>

#include "foundation/core/fingerprint.h"
#include "render/cache/image_spec.h"

class dng_image;
class zv_pipe;

/// A read-only image of what `pipe`, which has no sink yet, produces. Its pixels are computed where they are first
/// read, by the threads that read them, and are shared with every image and cache stage of the same fingerprint.
/// The fingerprint must cover everything on which the pixels depend, and must not be null.
std::unique_ptr<dng_image> MakeCacheImage(std::unique_ptr<zv_pipe> pipe, const zv_cache_image_spec& spec,
                                          const dng_fingerprint& fingerprint);

/// What reads `image` within `area` without a lock for as long as the result lives: the image itself, unless it is
/// such an image, whose every read takes the cache's lock; then the pixels that earlier reads have computed, kept
/// meanwhile, or null where some are still to be computed. The image must outlive the result.
std::shared_ptr<const dng_image> HoldForReading(const dng_image& image, const dng_rect& area);
