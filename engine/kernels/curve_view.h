#pragma once

#include <cstdint>

/// A function sampled at even steps over its domain: `fIntervals` + 1 samples, and a last one that is read with
/// weight 0. Arguments outside the domain read its ends, and NaN reads the first sample.
struct CurveView {
  const float* fSamples = nullptr;
  uint32_t fIntervals = 0;
};
