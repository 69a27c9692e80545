/*
 * Computes a square of 16-bit noise at compile time and serves it as a constant table.
 */
#include "foundation/image/dither.h"

#include <array>

namespace {

/// The low bits of Park and Miller's minimal standard generator.
constexpr auto MakeNoise() {
  constexpr uint16_t kLowest = 255;
  std::array<uint16_t, dng_dither::kSide * dng_dither::kSide> noise{};
  uint64_t seed = 1;
  for (uint16_t& value : noise) {
    // Entries start at 0, so each draws at least once; low results are redrawn.
    while (value < kLowest) {
      seed = seed * 16807 % INT32_MAX;
      value = static_cast<uint16_t>(seed);
    }
  }
  return noise;
}

constexpr auto kNoise = MakeNoise();

}  // namespace

std::span<const uint16_t, dng_dither::kSide * dng_dither::kSide> dng_dither::GetTable() { return kNoise; }
