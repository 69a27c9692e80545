#pragma once

#include <memory>

#include "render/cache/image_spec.h"

class dng_image;
class zv_pipe;

/// A read-only image of what `pipe`, which has no sink yet, produces: each read computes its pixels afresh, on the
/// thread that reads, and nothing is kept. For a render that reads each pixel about once, where a cache image would
/// hold all of them until the render ends.
std::unique_ptr<dng_image> MakeComputedImage(std::unique_ptr<zv_pipe> pipe, const zv_cache_image_spec& spec);
