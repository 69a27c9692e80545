#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

/// Pixels of the packed layouts with four slots. Where there are three channels, the padding comes first.
using HuxPixel8 = std::array<uint8_t, 4>;
using HuxPixel16 = std::array<uint16_t, 4>;
using HuxPixelFloat = std::array<float, 4>;

/// Stores `convert(pixel)` for each pixel, calling it once for a run of equal ones. The two rows may be the same.
template <class Pixel, class Convert>
void ConvertEachRun(const void* src, void* dst, size_t count, Convert convert) {
  using Result = decltype(convert(Pixel()));
  Pixel previous{};
  Result result{};
  for (size_t i = 0; i < count; ++i) {
    Pixel pixel;
    std::memcpy(&pixel, static_cast<const Pixel*>(src) + i, sizeof pixel);
    // Equal bits give equal results, which equal values need not: 0 and -0, or NaN and itself.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    if (i == 0 || std::memcmp(&pixel, &previous, sizeof pixel) != 0) result = convert(pixel);
    previous = pixel;
    std::memcpy(static_cast<Result*>(dst) + i, &result, sizeof result);
  }
}
