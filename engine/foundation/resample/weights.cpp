/*
 * Builds the tables that resampling reads in place of evaluating a kernel for each pixel. The
 * coordinates give each destination pixel a fixed-point source position, and the weight sets hold
 * the normalised taps for each fractional phase of such a position. Both weight classes sample the
 * kernel, then hand each set to StoreSet, which needs Allocate to have run first.
 */
#include "foundation/resample/weights.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "foundation/core/safe_arithmetic.h"
#include "foundation/core/scalar.h"

namespace {

uint32_t PaddedCount(uint32_t count) { return SafeUnsignedMult(SafeCeilDivide(count, 8), 8); }

/// Rounds up, but forgives an extent that is a hair over a whole number.
uint32_t RadiusFor(double extent) { return std::max(1U, TruncateTo<uint32_t>(extent + 0.9999)); }

// Tap j lies j + 1 - radius pixels from the whole part of the position. For radius 2 and fraction
// 0.25 the distances are -1.25, -0.25, 0.75 and 1.75; a scale below 1 shrinks them, which widens
// the kernel.
std::vector<float> SampleKernel(const dng_resample_function& kernel, uint32_t radius, double fraction, double scale) {
  std::vector<float> taps(2 * radius);
  for (size_t j = 0; j < taps.size(); ++j) taps[j] = kernel.Evaluate((j + 1.0 - radius - fraction) * scale);
  return taps;
}

uint32_t NearestTap(uint32_t radius, double fraction) { return fraction < 0.5 ? radius - 1 : radius; }

}  // namespace

const dng_resample_bicubic& dng_resample_bicubic::Get() {
  // Never destroyed: the engine's threads may still be rendering while the process exits.
  static const auto& kernel = *new dng_resample_bicubic;
  return kernel;
}

double dng_resample_bicubic::Evaluate(double x) const {
  x = std::abs(x);
  if (x >= 2) return 0;
  return x >= 1 ? ((-0.75 * x + 3.75) * x - 6) * x + 3 : (1.25 * x - 2.25) * x * x + 1;
}

void dng_resample_coords::Initialize(int32_t srcOrigin, int32_t dstOrigin, uint32_t srcCount, uint32_t dstCount,
                                     dng_memory_allocator& allocator) {
  fOrigin = dstOrigin;
  fCoords = allocator.Allocate(PaddedCount(dstCount) * sizeof(int32_t));
  const auto coords = fCoords->Span<int32_t>();
  const double step = static_cast<double>(srcCount) / dstCount;
  for (uint32_t j = 0; j < coords.size(); ++j) {
    // Pixel centres lie at half coordinates, hence + 0.5 and - 0.5. Halving 100 pixels to 50 puts
    // the first centre at 0.5, between source pixels 0 and 1; doubling puts it at -0.25, before
    // the source origin.
    const double position = (std::min(j, dstCount - 1) + 0.5) * step - 0.5 + srcOrigin;
    // Rounding goes through 64 bits so that a position too large for the table reaches the checked
    // cast intact.
    coords[j] = SafeCast<int32_t>(RoundTo<int64_t>(position * kResamplePhases));
  }
}

void dng_resample_weight_sets::Allocate(uint32_t taps, uint32_t sets, dng_memory_allocator& allocator) {
  fStep = PaddedCount(taps);
  fWeights32 = allocator.Allocate(SafeUnsignedMult(fStep, sets, sizeof(float)));
  fWeights16 = allocator.Allocate(SafeUnsignedMult(fStep, sets, sizeof(int16_t)));
  // StoreSet writes only the real taps, so the padding has to be zeroed here.
  std::ranges::fill(fWeights32->Span<float>(), 0.0F);
  std::ranges::fill(fWeights16->Span<int16_t>(), 0);
}

void dng_resample_weight_sets::StoreSet(uint32_t set, std::span<const float> weights, uint32_t nearestTap) {
  float* floats = fWeights32->Buffer<float>() + size_t{set} * fStep;
  int16_t* integers = fWeights16->Buffer<int16_t>() + size_t{set} * fStep;
  // The weights must not sum to zero.
  const auto scale = static_cast<float>(1 / std::accumulate(weights.begin(), weights.end(), 0.0));
  int32_t total = 0;
  for (size_t j = 0; j < weights.size(); ++j) {
    floats[j] = weights[j] * scale;
    integers[j] = RoundTo<int16_t>(floats[j] * double{kResampleWeightOne});
    total += integers[j];
  }
  // Rounding each weight alone can miss the exact total. If the integers add up to 2 too few, the
  // nearest tap gains 2, so flat areas keep their level.
  integers[nearestTap] += kResampleWeightOne - total;
}

void dng_resample_weights::Initialize(double scale, const dng_resample_function& kernel,
                                      dng_memory_allocator& allocator) {
  Require(scale > 0, "Bad resampling scale");
  // Enlarging keeps the kernel at its own width. Shrinking to a quarter turns an extent of 2 into
  // a radius of 8, or 16 taps, so that every source pixel contributes.
  scale = std::min(scale, 1.0);
  fRadius = RadiusFor(kernel.Extent() / scale);
  Allocate(SafeUnsignedMult(fRadius, 2), kResamplePhases, allocator);
  for (int32_t phase = 0; phase < kResamplePhases; ++phase) {
    const double fraction = static_cast<double>(phase) / kResamplePhases;
    StoreSet(phase, SampleKernel(kernel, fRadius, fraction, scale), NearestTap(fRadius, fraction));
  }
}

void dng_resample_weights_2d::Initialize(const dng_resample_function& kernel, dng_memory_allocator& allocator) {
  fRadius = RadiusFor(kernel.Extent());
  Allocate(SafeUnsignedMult(fRadius, fRadius, 4), kPhases * kPhases, allocator);

  const auto fraction = [](uint32_t phase) { return static_cast<double>(phase) / kPhases; };
  std::vector<std::vector<float>> axis;
  axis.reserve(kPhases);
  for (uint32_t phase = 0; phase < kPhases; ++phase) axis.push_back(SampleKernel(kernel, fRadius, fraction(phase), 1));

  std::vector<float> weights(size_t{Width()} * Width());
  for (uint32_t v = 0; v < kPhases; ++v) {
    for (uint32_t h = 0; h < kPhases; ++h) {
      for (size_t i = 0; i < weights.size(); ++i) weights[i] = axis[v][i / Width()] * axis[h][i % Width()];
      // With radius 2, phases v = 8 and h = 24 stand for 0.25 and 0.75. They fill set 280, whose
      // nearest tap is 1 * 4 + 2 = 6.
      StoreSet(v * kPhases + h, weights, NearestTap(fRadius, fraction(v)) * Width() + NearestTap(fRadius, fraction(h)));
    }
  }
}
