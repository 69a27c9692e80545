#pragma once

#include <cstdint>
#include <span>

/// A fixed square of noise, to be tiled over an image when its depth is reduced.
struct dng_dither {
  static constexpr uint32_t kSide = 128;

  /// Row by row, evenly spread over 255..65535.
  static std::span<const uint16_t, kSide * kSide> GetTable();
};
