#pragma once

// The rules by which a sample changes its width.

#include <algorithm>
#include <cstdint>

/// Full scale of the engine's 16-bit samples.
constexpr uint16_t kHuxOne16 = 0x8000;
/// An a or b of 0.
constexpr uint16_t kHuxNeutral16 = 0x4000;

constexpr uint16_t Pin15(uint32_t sample) { return static_cast<uint16_t>(std::min<uint32_t>(sample, kHuxOne16)); }

constexpr uint16_t Widen8To15(uint8_t sample) { return static_cast<uint16_t>((sample * 257u + 1) >> 1); }
constexpr uint8_t Narrow15To8(uint16_t sample) { return static_cast<uint8_t>((Pin15(sample) * 255u + 16384) >> 15); }

/// The same for a and b, which have 128 levels to the unit. `rounding` is within 0..127.
constexpr uint16_t WidenChroma(uint8_t sample) { return static_cast<uint16_t>(sample << 7); }
constexpr uint8_t NarrowChroma(uint16_t sample, uint32_t rounding = 64) {
  return static_cast<uint8_t>(std::min((sample + rounding) >> 7, 255u));
}

/// From and to 0..65535, to the nearest level.
constexpr uint16_t Full16To15(uint16_t sample) { return static_cast<uint16_t>((sample + 1u) >> 1); }
constexpr uint16_t Widen15ToFull16(uint16_t sample) {
  return static_cast<uint16_t>((Pin15(sample) * 65535u + 16384) >> 15);
}

/// `noise` is within 0..32767. Within a level of either end the slope is doubled, so that black and white stay clean.
constexpr uint8_t Dither15To8(uint16_t sample, uint32_t noise) {
  constexpr int32_t kHalfLevel = 64 * 255, kWhite = 255 << 15;
  const int32_t scaled = Pin15(sample) * 255;
  const int32_t shaped = std::max(std::min(scaled, 2 * (scaled - kHalfLevel)), 2 * (scaled + kHalfLevel) - kWhite);
  return static_cast<uint8_t>((std::clamp(shaped, 0, kWhite) + static_cast<int32_t>(noise)) >> 15);
}

/// Park and Miller's minimal standard generator. Successive conversions that hand on its state continue its sequence.
class HuxDitherNoise {
 public:
  /// From 1 to 2^31 - 2.
  explicit HuxDitherNoise(uint32_t seed) : fState(seed) {}

  /// Where the sequence stands, to go on from there.
  uint32_t State() const { return fState; }

  /// 15 random bits.
  uint32_t Next() {
    fState = static_cast<uint32_t>(uint64_t{fState} * 16807 % INT32_MAX);
    return fState & 0x7FFF;
  }

 private:
  uint32_t fState;
};
