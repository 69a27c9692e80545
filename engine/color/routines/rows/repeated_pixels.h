#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

/// Pixels of the packed layouts with four slots. Where there are three channels, the padding comes first.
using HuxPixel8 = std::array<uint8_t, 4>;
using HuxPixel16 = std::array<uint16_t, 4>;
using HuxPixelFloat = std::array<float, 4>;

/// The bytes of a result that its destination pixel keeps: the padding of 16-bit and float pixels, which comes first.
template <class Result>
constexpr size_t kKeptBytes = 0;
template <>
constexpr size_t kKeptBytes<HuxPixel16> = sizeof(uint16_t);
template <>
constexpr size_t kKeptBytes<HuxPixelFloat> = sizeof(float);

/// Stores `convert(pixel)` for each pixel, calling it once for a run of equal ones. The two rows may be the same.
/// The padding of a result in bytes is stored, and a wider one left as the destination had it.
template <class Pixel, class Convert>
void ConvertEachRun(const void* src, void* dst, size_t count, Convert convert) {
  using Result = decltype(convert(Pixel()));
  constexpr size_t kKept = kKeptBytes<Result>;
  Pixel previous{};
  Result result{};
  for (size_t i = 0; i < count; ++i) {
    Pixel pixel;
    std::memcpy(&pixel, static_cast<const Pixel*>(src) + i, sizeof pixel);
    // Equal bits give equal results, which equal values need not: 0 and -0, or NaN and itself.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    if (i == 0 || std::memcmp(&pixel, &previous, sizeof pixel) != 0) result = convert(pixel);
    previous = pixel;
    std::memcpy(reinterpret_cast<uint8_t*>(static_cast<Result*>(dst) + i) + kKept,
                reinterpret_cast<const uint8_t*>(&result) + kKept, sizeof result - kKept);
  }
}
