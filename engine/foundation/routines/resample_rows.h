#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/image/plane_view.h"

/// Sampling positions have this many fractional bits; the fraction is the phase, which picks a set of weights.
inline constexpr int32_t kResamplePhaseBits = 7;
inline constexpr int32_t kResamplePhases = 1 << kResamplePhaseBits;

/// Integer resampling weights have this many fractional bits.
inline constexpr int32_t kResampleWeightBits = 14;
inline constexpr int32_t kResampleWeightOne = 1 << kResampleWeightBits;

/// One set of weights for each phase.
template <typename Weight>
struct PhaseWeights {
  const Weight* fData = nullptr;
  uint32_t fTaps = 0;
  uint32_t fStep = 0;

  std::span<const Weight> At(int32_t position) const {
    return {fData + static_cast<size_t>(position & (kResamplePhases - 1)) * fStep, fTaps};
  }
};

/// The neighbours from which one position of a mosaic's pattern is interpolated. Integer weights have 8 fractional
/// bits.
template <typename Weight>
struct InterpolationTaps {
  uint32_t fCount = 0;
  const int32_t* fOffsets = nullptr;
  const Weight* fWeights = nullptr;
};

namespace reference {

/// Output i is made from the taps of one phase around src[i >> srcShift]; the phases cycle, starting at `phase`.
void InterpolateRow16(const uint16_t* src, std::span<uint16_t> dst, std::span<const InterpolationTaps<uint16_t>> phases,
                      uint32_t phase, uint32_t srcShift);
void InterpolateRow32(const float* src, std::span<float> dst, std::span<const InterpolationTaps<float>> phases,
                      uint32_t phase, uint32_t srcShift);

/// The weighted sum of as many rows as there are weights, held within 0..range or 0..1.
void CombineRows16(PlaneView<const uint16_t> src, std::span<uint16_t> dst, std::span<const int16_t> weights,
                   uint32_t range);
void CombineRows32(PlaneView<const float> src, std::span<float> dst, std::span<const float> weights);

/// Output i is the weighted sum of the samples from positions[i] on, held within 0..range or 0..1.
/// src[0] is the sample at the whole position `origin`.
void CombineColumns16(const uint16_t* src, int32_t origin, std::span<uint16_t> dst, const int32_t* positions,
                      PhaseWeights<int16_t> weights, uint32_t range);
void CombineColumns32(const float* src, int32_t origin, std::span<float> dst, const int32_t* positions,
                      PhaseWeights<float> weights);

}  // namespace reference
