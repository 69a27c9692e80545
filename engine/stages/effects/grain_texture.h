#pragma once

#include <cstdint>
#include <memory>
#include <span>

struct dng_fingerprint;
class dng_image;
class zv_host;
class zv_negative;
struct zv_adjust_params;

/// One plane of film grain about mid-grey: that of the full-size picture, reduced as that level of the picture is. A
/// pixel depends only on its position, and on the size, the roughness and the seed; the negative keeps the result.
std::shared_ptr<const dng_image> GetGrainImage(zv_host& host, const zv_negative& negative,
                                               const zv_adjust_params& adjust, uint32_t level);

/// What the grain image of every level depends on.
dng_fingerprint GrainTextureKey(const zv_negative& negative, const zv_adjust_params& adjust);

/// The noise that all grain is drawn from: Gaussian about 0, its deviation a tenth of the 16-bit range.
std::span<const int16_t, 65536> GrainNoise();
