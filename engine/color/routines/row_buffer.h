#pragma once

#include <cstdint>

/// The pixels that the steps of a transform work on in place: few enough to stay in the first-level cache, and one
/// channel after another so that the loops vectorise. Uninitialised.
///
/// Device channels run from 0 to 1. XYZ is divided by `kConnectionXYZRange`. Lab is L / 100, (a + 128) / 256 and
/// (b + 128) / 256.
struct HuxRowBuffer {
  static constexpr uint32_t kPixels = 256;
  static constexpr uint32_t kChannels = 16;

  float* operator[](uint32_t channel) { return fSamples[channel]; }
  const float* operator[](uint32_t channel) const { return fSamples[channel]; }

  alignas(32) float fSamples[kChannels][kPixels];
};
