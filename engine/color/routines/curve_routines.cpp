/*
 * Applies curves in place to one channel of a row of float samples. HuxRunCurve chooses by mode
 * between a table, a formula, and a table that a formula continues; HuxRunSegmentedCurve finds the
 * segment of each sample. The table paths work in stack arrays of kPixels entries, so `count` must
 * not exceed what a row buffer holds.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "color/routines/step_routines.h"
#include "foundation/core/scalar.h"

namespace {

constexpr uint32_t kPixels = HuxRowBuffer::kPixels;

/// `dst[i] = finish(table at position(src[i]))`, where positions count intervals and are held within the table.
/// Three passes, because only the middle one, which fetches both ends of an interval at once, cannot be vectorised.
template <class Position, class Finish>
void LookUp(const HuxCurveBlock& curve, const float* src, float* dst, uint32_t count, Position position,
            Finish finish) {
  const auto intervals = static_cast<float>(curve.fIntervals);
  int32_t indices[kPixels];
  float fractions[kPixels];
  float ends[kPixels][2];

  for (size_t i = 0; i < count; ++i) {
    // At the top t equals `intervals`, and the pair fetched below starts at that entry. A table of
    // 256 intervals therefore needs 258 entries, the last of which gets weight 0.
    const float t = Clamp(position(src[i]) * intervals, 0, intervals);
    indices[i] = static_cast<int32_t>(t);
    fractions[i] = t - static_cast<float>(indices[i]);
  }
#pragma GCC unroll 4
  for (size_t i = 0; i < count; ++i) std::memcpy(ends[i], curve.fTable + indices[i], sizeof ends[i]);
  for (size_t i = 0; i < count; ++i) dst[i] = finish(Lerp(ends[i][0], ends[i][1], fractions[i]));
}

/// Uses the table for magnitudes up to `limit` and `beyond` for the rest; negative inputs are mirrored.
template <class Beyond>
void LookUpOrCompute(const HuxCurveBlock& curve, float* samples, uint32_t count, float limit, Beyond beyond) {
  float results[kPixels];
  LookUp(curve, samples, results, count, [](float x) { return std::abs(x); }, [](float y) { return y; });
  // Mirroring turns the curve about its value at 0: with 0.1 there and 0.5 at x, -x gives 0.2 -
  // 0.5 = -0.3.
  const float twiceOrigin = 2 * curve.fTable[0];
  for (size_t i = 0; i < count; ++i) {
    const float magnitude = std::abs(samples[i]);
    const float y = magnitude <= limit ? results[i] : beyond(magnitude);
    samples[i] = samples[i] < 0 ? twiceOrigin - y : y;
  }
}

void RunGamma(const HuxCurveBlock& curve, float* samples, uint32_t count) {
  // The table is too coarse for steeper curves.
  const float gamma = curve.fFormula.gamma;
  // No magnitude is as low as -1, so that limit sends all samples to std::pow.
  const float limit = gamma >= 0.4 && gamma <= 2.5 ? 1 : -1;
  LookUpOrCompute(curve, samples, count, limit, [gamma](float x) { return std::pow(x, gamma); });
}

void RunExtended(const HuxCurveBlock& curve, float* samples, uint32_t count) {
  // With a last index of 192 in 256 intervals the limit is 0.75. Past it just the power piece is
  // computed, so a linear start has to lie within the table.
  const float limit = static_cast<float>(curve.fLastIndex) / static_cast<float>(curve.fIntervals);
  LookUpOrCompute(curve, samples, count, limit,
                  [p = curve.fFormula](float x) { return std::pow(p.a * x + p.b, p.gamma) + p.e; });
}

float EvaluateFormula(const HuxCurveFormula& p, float x) {
  const float magnitude = std::abs(x);
  const float base = magnitude * p.a + p.b;
  // std::pow of a negative base and a fractional exponent is NaN, so the power counts as 0 there.
  const float y = magnitude < p.d ? magnitude * p.c + p.f : base < 0 ? p.e : std::pow(base, p.gamma) + p.e;
  return x < 0 ? p.twiceOrigin - y : y;
}

float InterpolateSamples(std::span<const float> samples, float position) {
  const auto last = static_cast<int32_t>(samples.size()) - 1;
  // Five samples and position 0.6 give t = 2.4, which is 0.4 of the way from sample 2 to sample 3.
  // The last sample has no right neighbour and is returned as it is; there must be at least one
  // sample.
  const float t = Clamp01(position) * static_cast<float>(last);
  const int32_t index = TruncateTo<int32_t>(t);
  return index >= last ? samples.back() : Lerp(samples[index], samples[index + 1], t - static_cast<float>(index));
}

float EvaluateSegments(const HuxSegmentedCurveBlock& curve, float x) {
  // A value equal to a break belongs to the segment that ends there: with breaks 0 and 1, x = 0
  // picks segment 0, x = 1 segment 1 and x = 2 segment 2.
  const auto breaks = curve.fBreakPoints.first(curve.fSegments.size() - 1);
  const auto index = static_cast<size_t>(std::ranges::lower_bound(breaks, x) - breaks.begin());
  const ICCMPECurveSegment& segment = curve.fSegments[index];
  const auto& p = segment.fParameters;
  switch (segment.fKind) {
    using enum ICCMPECurveSegment::Kind;
    case kPower: return std::pow(p[1] * x + p[2], p[0]) + p[3];
    case kLogarithm: return std::log10(p[2] * std::pow(x, p[0]) + p[3]) * p[1] + p[4];
    case kExponential: return std::pow(p[1], p[2] * x + p[3]) * p[0] + p[4];
    case kSampled: break;
  }
  // A sampled segment spans two break points, so it cannot be the first.
  const float low = curve.fBreakPoints[index - 1], high = curve.fBreakPoints[index];
  return InterpolateSamples(segment.fSamples, (x - low) / (high - low));
}

}  // namespace

void HuxRunCurve(HuxRowBuffer& row, uint32_t count, const HuxCurveBlock& curve) {
  float* samples = row[curve.fChannel];
  const auto map = [=](auto function) { std::transform(samples, samples + count, samples, function); };
  switch (curve.fMode) {
    using enum HuxCurveMode;
    case kSampled:
      // Source and destination may coincide because LookUp has read all samples before it writes
      // one.
      return LookUp(curve, samples, samples, count, [](float x) { return x; }, [](float y) { return Clamp01(y); });
    case kGamma: return RunGamma(curve, samples, count);
    case kSquareRoot: return map([](float x) { return std::copysign(std::sqrt(std::abs(x)), x); });
    case kFormula: return map([&](float x) { return EvaluateFormula(curve.fFormula, x); });
    case kExtended: return RunExtended(curve, samples, count);
  }
}

void HuxRunSegmentedCurve(HuxRowBuffer& row, uint32_t count, const HuxSegmentedCurveBlock& curve) {
  for (float& sample : std::span(row[curve.fChannel], count)) sample = EvaluateSegments(curve, sample);
}
