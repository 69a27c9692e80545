#pragma once

#include <cstdint>

class dng_host;
class dng_image;

/// Copies a float image, possibly onto itself, scaling every sample and then reducing it to a value that a file with
/// 16-bit or 24-bit floats can hold. Any other depth only scales.
void LimitFloatBitDepth(dng_host& host, const dng_image& srcImage, dng_image& dstImage, uint32_t bitDepth,
                        float scale = 1);
