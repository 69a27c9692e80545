#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/core/memory.h"
#include "foundation/core/scalar.h"

class dng_1d_function;

/// A function sampled at i / Count() for i = 0..Count(). The last sample is stored twice, so that interpolation at 1
/// needs no special case.
class dng_1d_table {
 public:
  static constexpr uint32_t kMinTableSize = 512;
  static constexpr uint32_t kDefaultTableSize = 4096;

  /// The count must be a power of two.
  explicit dng_1d_table(uint32_t count = kDefaultTableSize);
  explicit dng_1d_table(const dng_1d_function& function, uint32_t count = kDefaultTableSize) : dng_1d_table(count) {
    Initialize(DefaultAllocator(), function);
  }

  /// With subSample, a costly function is evaluated at only 257 places, and more where it is steep.
  void Initialize(dng_memory_allocator& allocator, const dng_1d_function& function, bool subSample = false);
  /// The same samples as without subSample, shared out among the engine's threads: for a table that a render waits
  /// for. The function must take calls from several threads at once.
  void InitializeOnThreads(dng_memory_allocator& allocator, const dng_1d_function& function);
  /// The same samples as with subSample, shared out among the engine's threads. With `table16`, the levels that
  /// Expand16 would give are made in the same pieces, where a render would otherwise wait for a second loop.
  void InitializeSubsampledOnThreads(dng_memory_allocator& allocator, const dng_1d_function& function,
                                     std::span<uint16_t> table16 = {});
  /// The samples at i / Count() for i = 0..Count(), made elsewhere as `Initialize` makes them.
  void InitializeFromSamples(dng_memory_allocator& allocator, std::span<const float> samples);

  uint32_t Count() const { return fCount; }
  /// Null before Initialize.
  const float* Table() const { return fSamples ? fSamples->Buffer<float>() : nullptr; }

  /// x is clamped to 0..1.
  float Interpolate(float x) const {
    const float position = Clamp01(x) * static_cast<float>(fCount);
    const auto index = static_cast<int32_t>(position);
    const float fraction = position - static_cast<float>(index);
    const float* samples = fSamples->Buffer<float>();
    return (1 - fraction) * samples[index] + fraction * samples[index + 1];
  }

  /// The function as a map of 16-bit levels; the destination has 65536 entries.
  void Expand16(std::span<uint16_t> table16) const;
  /// The same levels, shared out among the engine's threads.
  void Expand16OnThreads(std::span<uint16_t> table16) const;

 private:
  /// Room for the samples and the repeated last one.
  float* Allocate(dng_memory_allocator& allocator);

  uint32_t fCount;
  std::unique_ptr<dng_memory_block> fSamples;
};

/// The levels that `dng_1d_table(function, count).Expand16` gives, made a piece at a time without the table: each of
/// `pieces` samples only what its own levels lie between, and the pieces may run in any order and at once. The pieces
/// of several curves can so share one loop on the engine's threads, where a render would otherwise wait for each
/// curve's samples and then for its levels. `count` must divide by `pieces`.
void ExpandFunction16(const dng_1d_function& function, std::span<uint16_t> table16, uint32_t piece, uint32_t pieces,
                      uint32_t count = dng_1d_table::kDefaultTableSize);
