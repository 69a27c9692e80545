#pragma once

// The tables of separable resampling, which replace evaluating the kernel at every pixel.

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/core/memory.h"
#include "foundation/routines/resample_rows.h"

/// A resampling kernel.
class dng_resample_function {
 public:
  virtual ~dng_resample_function() = default;

  /// The kernel is 0 from this distance on.
  virtual double Extent() const = 0;
  virtual double Evaluate(double x) const = 0;
};

/// Keys's cubic convolution with A = -0.75.
class dng_resample_bicubic final : public dng_resample_function {
 public:
  static const dng_resample_bicubic& Get();

  double Extent() const override { return 2; }
  double Evaluate(double x) const override;
};

/// For each destination pixel along one axis, the source position of its centre with kResamplePhaseBits fractional
/// bits. The last entry is repeated up to a multiple of 8.
class dng_resample_coords {
 public:
  void Initialize(int32_t srcOrigin, int32_t dstOrigin, uint32_t srcCount, uint32_t dstCount,
                  dng_memory_allocator& allocator = DefaultAllocator());

  /// The entries from a destination coordinate on.
  const int32_t* Coords(int32_t index) const { return fCoords->Buffer<int32_t>() + (index - fOrigin); }
  int32_t Pixel(int32_t index) const { return *Coords(index) >> kResamplePhaseBits; }

 private:
  int32_t fOrigin = 0;
  std::unique_ptr<dng_memory_block> fCoords;
};

/// Sets of weights, as floats that sum to 1 and as integers that sum to exactly kResampleWeightOne. Each set is padded
/// with zeros to a multiple of 8.
class dng_resample_weight_sets {
 public:
  uint32_t Radius() const { return fRadius; }
  /// Taps along one axis.
  uint32_t Width() const { return 2 * fRadius; }
  /// Where the first tap lies relative to the whole part of the position.
  int32_t Offset() const { return 1 - static_cast<int32_t>(fRadius); }
  /// Entries from one set to the next.
  uint32_t Step() const { return fStep; }

 protected:
  void Allocate(uint32_t taps, uint32_t sets, dng_memory_allocator& allocator);
  /// Normalises the weights. The tap nearest to the position takes up the rounding error of the integers.
  void StoreSet(uint32_t set, std::span<const float> weights, uint32_t nearestTap);

  const float* Set32(uint32_t set) const { return fWeights32->Buffer<float>() + size_t{set} * fStep; }
  const int16_t* Set16(uint32_t set) const { return fWeights16->Buffer<int16_t>() + size_t{set} * fStep; }

  uint32_t fRadius = 0;

 private:
  uint32_t fStep = 0;
  std::unique_ptr<dng_memory_block> fWeights32;
  std::unique_ptr<dng_memory_block> fWeights16;
};

class dng_resample_weights : public dng_resample_weight_sets {
 public:
  /// The scale is destination size over source size; below 1 it widens the kernel.
  void Initialize(double scale, const dng_resample_function& kernel,
                  dng_memory_allocator& allocator = DefaultAllocator());

  PhaseWeights<float> Weights32() const { return {Set32(0), Width(), Step()}; }
  PhaseWeights<int16_t> Weights16() const { return {Set16(0), Width(), Step()}; }
};

/// For warps, whose phases vary freely in both directions. A set is Width() rows of Width() taps.
class dng_resample_weights_2d : public dng_resample_weight_sets {
 public:
  static constexpr uint32_t kPhases = 32;

  void Initialize(const dng_resample_function& kernel, dng_memory_allocator& allocator = DefaultAllocator());

  const float* Weights32(uint32_t phaseV, uint32_t phaseH) const { return Set32(phaseV * kPhases + phaseH); }
  const int16_t* Weights16(uint32_t phaseV, uint32_t phaseH) const { return Set16(phaseV * kPhases + phaseH); }
};
