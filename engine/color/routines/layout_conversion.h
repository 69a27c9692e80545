#pragma once

#include <cstddef>

#include "color/core/stack_space.h"
#include "color/routines/layouts.h"

class HuxDitherNoise;

/// What a conversion hands down with its pixels.
struct HuxConvertContext {
  /// Without it, 8-bit results are rounded.
  HuxDitherNoise* fNoise = nullptr;
  /// For a piece of a conversion on a worker thread, whose stack buffers are checked against it.
  const HuxWorkerStack* fStack = nullptr;
};

/// The bytes of the stack buffers through which pixels are staged.
constexpr size_t kHuxStackBufferBytes = 8192;
static_assert(kHuxStackBufferBytes < kHuxDefaultStackNeed);

/// Taken only by a function that is not inlined, after `CheckStackSpace`: the frame that holds it is made as the
/// function is entered.
struct HuxStackBuffer {
  alignas(16) uint8_t fBytes[kHuxStackBufferBytes];
};

/// Repacks pixels, directly or by way of the base layouts; false when there is no route. The two buffers may be one
/// when the pixel sizes agree. Samples are dithered on their way to 8 bits when there is noise, and rounded otherwise.
/// The padding of an 8-bit destination becomes 0; a wider one is left as it was, but from three tight 16-bit samples.
/// Raises "parm" for a missing buffer that would hold pixels, and "stkF" where the context's worker has too little
/// stack left for a buffer.
bool HuxConvertLayout(const void* src, void* dst, size_t count, HuxLayout srcLayout, HuxLayout dstLayout,
                      const HuxConvertContext& context);
