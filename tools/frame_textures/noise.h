#pragma once

// Value noise that repeats: a lattice of random values, `period` cells along each axis, smoothly interpolated. The
// same seed gives the same noise everywhere.

#include <cmath>
#include <cstdint>

namespace frame_textures {

inline uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  return h ^ (h >> 15);
}

/// In 0..1.
inline float Random(uint32_t x, uint32_t y, uint32_t seed) { return float(Hash(x, y, seed) >> 8) / float(1 << 24); }

struct Noise {
  uint32_t seed;
  int periodX;  ///< Cells before the lattice repeats.
  int periodY;

  /// At (x, y) in cells; in 0..1.
  float operator()(double x, double y) const {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto wrap = [](double cell, int period) {
      const auto c = static_cast<int64_t>(cell) % period;
      return static_cast<uint32_t>(c < 0 ? c + period : c);
    };
    const uint32_t x0 = wrap(fx, periodX), x1 = wrap(fx + 1, periodX);
    const uint32_t y0 = wrap(fy, periodY), y1 = wrap(fy + 1, periodY);
    const auto fade = [](double t) { return float(t * t * t * (t * (t * 6 - 15) + 10)); };
    const float u = fade(x - fx), v = fade(y - fy);
    const float top = Random(x0, y0, seed) + (Random(x1, y0, seed) - Random(x0, y0, seed)) * u;
    const float bottom = Random(x0, y1, seed) + (Random(x1, y1, seed) - Random(x0, y1, seed)) * u;
    return top + (bottom - top) * v;
  }
};

/// Octaves of noise that each double the cells, so that they repeat over the same pixels; in about 0..1.
inline float Fractal(const Noise& base, double x, double y, int octaves, float falloff = 0.5f) {
  float sum = 0, weight = 1, total = 0;
  Noise octave = base;
  for (int k = 0; k < octaves; ++k) {
    sum += weight * octave(x, y);
    total += weight;
    weight *= falloff;
    x *= 2, y *= 2;
    octave.periodX *= 2, octave.periodY *= 2;
    octave.seed += 7919;
  }
  return sum / total;
}

}  // namespace frame_textures
