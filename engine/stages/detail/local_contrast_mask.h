#pragma once

// Small, heavily blurred pictures that local contrast is measured against. They cover the whole warped picture,
// whatever its crop, and the negative keeps the latest of each kind.

#include <memory>

class dng_image;
class zv_host;
class zv_negative;
struct zv_params;

/// One plane: the linear luminance that reaches the clarity stage.
std::shared_ptr<const dng_image> GetLocalContrastMask(zv_host& host, const zv_negative& negative,
                                                      const zv_params& params);

/// Three planes: the finished picture in ProPhoto RGB with gamma 1.8.
std::shared_ptr<const dng_image> GetOutputLocalContrastMask(zv_host& host, const zv_negative& negative,
                                                            const zv_params& params);
