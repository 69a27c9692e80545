#pragma once

#include <cstdint>

#include "foundation/core/safe_arithmetic.h"

/// The row step, in samples, that pads a temporary row of `count` samples to whole 32-byte vectors.
constexpr int32_t RoundUpForPixelSize(uint32_t count, uint32_t pixelSize) {
  constexpr uint32_t kVectorBytes = 32;
  const bool fitsEvenly = pixelSize == 2 || pixelSize == 4 || pixelSize == 8;
  const auto padded = RoundUpUint32ToMultiple(count, fitsEvenly ? kVectorBytes / pixelSize : kVectorBytes);
  if (!padded) ThrowOverflow("A row of pixels is too long");
  return Set_uint32(*padded);
}
