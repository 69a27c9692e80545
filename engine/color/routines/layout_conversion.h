#pragma once

#include <cstddef>

#include "color/routines/layouts.h"

class HuxDitherNoise;

/// The bytes of the stack buffers through which pixels are staged.
constexpr size_t kHuxStackBufferBytes = 8192;

struct HuxStackBuffer {
  alignas(16) uint8_t fBytes[kHuxStackBufferBytes];
};

/// Repacks pixels, directly or by way of the base layouts; false when there is no route. The two buffers may be one
/// when the pixel sizes agree. Samples are dithered on their way to 8 bits when there is noise, and rounded otherwise.
/// The padding of an 8-bit destination becomes 0; a wider one is left as it was, but from three tight 16-bit samples.
bool HuxConvertLayout(const void* src, void* dst, size_t count, HuxLayout srcLayout, HuxLayout dstLayout,
                      HuxDitherNoise* noise);
