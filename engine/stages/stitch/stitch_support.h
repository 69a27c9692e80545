#pragma once

// Small helpers that the seam models and the seam analysis share.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "foundation/core/errors.h"
#include "foundation/math/least_squares.h"
#include "stages/stitch/seam_models.h"

inline double Clamp(double x, double lo, double hi) { return std::max(lo, std::min(x, hi)); }

inline double Poly(const dng_vector_nr& c, double x) {
  double sum = 0, power = 1;
  for (uint32_t k = 1; k <= c.Count(); ++k, power *= x) sum += c[k] * power;
  return sum;
}

inline double PositionOf(size_t p, size_t positions) { return positions > 1 ? double(p) / double(positions - 1) : 0.0; }

inline size_t PositionCount(const SampleList& samples) {
  if (samples.size() % 2 != 0) ThrowProgramError("bad samples size");
  return samples.size() / 2;
}

/// Whether sample `s` belongs to the class; -1 takes all.
inline bool Selected(size_t s, int32_t cls) { return cls == -1 || int32_t(s % 4) == cls; }
