/*
 * Computes rows of resampled or interpolated samples as weighted sums, once for 16-bit integers
 * and once for floats. The public functions only choose the types: CombineRows and CombineColumns
 * take a rule that says where a sum starts and how it is rounded and clamped, while InterpolateRow
 * rounds by itself and does not clamp. The weights must therefore suit the sample type and add up
 * to about one.
 */
#include "foundation/routines/resample_rows.h"

#include <algorithm>

#include "foundation/core/scalar.h"

namespace {

/// How sums of 16-bit samples begin and end.
struct IntegerSums {
  using Sum = int32_t;
  // Starting at half makes the final shift round to nearest: samples 100 and 101 with weights of
  // 8192 each give 1654784 >> 14 = 101.
  static constexpr Sum kStart = kResampleWeightOne / 2;
  int32_t range;
  // Negative weights can push a sum below 0 or above the range, hence the clamp. The range must
  // not exceed 65535, or the result would not fit the return type.
  uint16_t Finish(Sum sum) const { return Clamp(sum >> kResampleWeightBits, 0, range); }
};

struct FloatSums {
  using Sum = float;
  static constexpr Sum kStart = 0;
  float Finish(Sum sum) const { return Clamp01(sum); }
};

/// Works across a run of columns at a time, so that the inner loop is over adjacent samples.
template <typename Sums, typename Sample, typename Weight>
void CombineRows(Sums rule, PlaneView<const Sample> src, std::span<Sample> dst, std::span<const Weight> weights) {
  // The sums live on the stack, so a row is done in pieces: 600 columns take runs of 256, 256 and
  // 88.
  constexpr size_t kRun = 256;
  typename Sums::Sum sums[kRun];
  for (size_t first = 0; first < dst.size(); first += kRun) {
    const size_t count = std::min(kRun, dst.size() - first);
    std::fill_n(sums, count, Sums::kStart);
    for (size_t k = 0; k < weights.size(); ++k) {
      const Sample* row = src.Row(k) + first;
      const Weight weight = weights[k];
      for (size_t i = 0; i < count; ++i) sums[i] += weight * row[i];
    }
    for (size_t i = 0; i < count; ++i) dst[first + i] = rule.Finish(sums[i]);
  }
}

template <typename Sums, typename Sample, typename Weight>
void CombineColumns(Sums rule, const Sample* src, int32_t origin, std::span<Sample> dst, const int32_t* positions,
                    PhaseWeights<Weight> weights) {
  for (size_t i = 0; i < dst.size(); ++i) {
    // With origin 8, position 1300 is whole position 10 and phase 20, so reading starts at src[2].
    // The source must hold a full set of taps from there.
    const Sample* samples = src + ((positions[i] >> kResamplePhaseBits) - origin);
    auto sum = Sums::kStart;
    for (const Weight weight : weights.At(positions[i])) sum += weight * *samples++;
    dst[i] = rule.Finish(sum);
  }
}

template <typename Sample>
void InterpolateRow(const Sample* src, std::span<Sample> dst, std::span<const InterpolationTaps<Sample>> phases,
                    uint32_t phase, uint32_t srcShift) {
  constexpr bool kIsFloat = std::is_floating_point_v<Sample>;
  using Sum = std::conditional_t<kIsFloat, float, uint32_t>;
  constexpr Sum kOne = kIsFloat ? 1 : 256;
  for (size_t i = 0; i < dst.size(); ++i) {
    // The phase moves on with each output, whereas the source moves on once per 2^srcShift
    // outputs. The starting phase must be below the number of phases, because only equality wraps
    // it.
    const InterpolationTaps<Sample>& taps = phases[phase];
    const Sample* center = src + (i >> srcShift);
    Sum sum = kIsFloat ? 0 : kOne / 2;
    // The cast keeps the product of two 16-bit values out of signed int, which it could overflow.
    // Offsets may be negative, so the source needs valid samples on both sides.
    for (uint32_t k = 0; k < taps.fCount; ++k) sum += static_cast<Sum>(center[taps.fOffsets[k]]) * taps.fWeights[k];
    // Nothing is clamped here: integer weights that total more than 256 could exceed 16 bits and
    // wrap.
    dst[i] = static_cast<Sample>(sum / kOne);
    if (++phase == phases.size()) phase = 0;
  }
}

}  // namespace

namespace reference {

void InterpolateRow16(const uint16_t* src, std::span<uint16_t> dst, std::span<const InterpolationTaps<uint16_t>> phases,
                      uint32_t phase, uint32_t srcShift) {
  InterpolateRow(src, dst, phases, phase, srcShift);
}

void InterpolateRow32(const float* src, std::span<float> dst, std::span<const InterpolationTaps<float>> phases,
                      uint32_t phase, uint32_t srcShift) {
  InterpolateRow(src, dst, phases, phase, srcShift);
}

void CombineRows16(PlaneView<const uint16_t> src, std::span<uint16_t> dst, std::span<const int16_t> weights,
                   uint32_t range) {
  CombineRows(IntegerSums{static_cast<int32_t>(range)}, src, dst, weights);
}

void CombineRows32(PlaneView<const float> src, std::span<float> dst, std::span<const float> weights) {
  CombineRows(FloatSums(), src, dst, weights);
}

void CombineColumns16(const uint16_t* src, int32_t origin, std::span<uint16_t> dst, const int32_t* positions,
                      PhaseWeights<int16_t> weights, uint32_t range) {
  CombineColumns(IntegerSums{static_cast<int32_t>(range)}, src, origin, dst, positions, weights);
}

void CombineColumns32(const float* src, int32_t origin, std::span<float> dst, const int32_t* positions,
                      PhaseWeights<float> weights) {
  CombineColumns(FloatSums(), src, origin, dst, positions, weights);
}

}  // namespace reference
