/*
 * Changes samples in place with portable loops, and builds the radial gain mask that two of them
 * use. RadialMask16 looks up gains by squared distance, so it needs no square root, and the
 * ApplyMask routines multiply the given planes by that one mask; their maskBits must match the
 * scale of the table's entries. The float loops pass samples through BlackLevel, so that black
 * counts as 0 while they compute.
 */
#include "foundation/routines/mapping.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/image/loop_order.h"
#include "foundation/image/pixel_type.h"

namespace {

/// Takes black..1 to 0..1 and back. Both ways are exact for a black level of 0.
class BlackLevel {
 public:
  // Level 13107 gives a black of 0.2 and a gain of 1.25, so Remove takes 0.6 to 0.75 - 0.25 = 0.5.
  // Level 65535 would divide by zero and gets a gain of 0 instead.
  explicit BlackLevel(uint16_t level) : fBlack(level / 65535.0F), fGain(fBlack < 1 ? 1 / (1 - fBlack) : 0) {}

  float Remove(float x) const { return x * fGain + (1 - fGain); }
  float Restore(float x) const { return x * (1 - fBlack) + fBlack; }

 private:
  float fBlack;
  float fGain;
};

/// The square of a grid coordinate, with 32 fractional bits. Far outside the unit radius it saturates.
uint64_t SquaredCoordinate(int64_t offset, int64_t step, uint32_t index) {
  constexpr uint64_t kHalf = 0x8000;
  const auto position = static_cast<int64_t>(offset + kHalf + static_cast<uint64_t>(step) * index);
  // The clamp keeps each square below 2^62, so two of them and the rounding term fit in 64 bits.
  // Half the radius, 2^31, becomes 32768 and then 2^30, a quarter of 2^32.
  return Square(Clamp(position >> 16, -INT32_MAX, INT32_MAX));
}

}  // namespace

namespace reference {

void RadialMask16(PlaneView<uint16_t> mask, AreaSize size, const RadialGrid& grid, uint32_t tableBits,
                  const uint16_t* table) {
  const uint32_t shift = 32 - tableBits;
  const uint64_t lastIndex = uint64_t{1} << tableBits;
  for (uint32_t row = 0; row < size.fRows; ++row) {
    // Adding half an entry makes the shift pick the nearest one: with 8 table bits, a squared
    // radius of 2^30 gives entry 64 of 256.
    const uint64_t rowTerm = SquaredCoordinate(grid.offsetV, grid.stepV, row) + (uint64_t{1} << shift >> 1);
    for (uint32_t col = 0; col < size.fCols; ++col) {
      mask(row, col) =
          table[std::min((rowTerm + SquaredCoordinate(grid.offsetH, grid.stepH, col)) >> shift, lastIndex)];
    }
  }
}

void ApplyMask16(StackView<int16_t> image, PlaneView<const uint16_t> mask, AreaSize size, uint32_t planes,
                 uint32_t maskBits) {
  const uint32_t half = 1U << maskBits >> 1;
  for (uint32_t plane = 0; plane < planes; ++plane) {
    for (uint32_t row = 0; row < size.fRows; ++row) {
      uint16_t* __restrict samples = image.As<uint16_t>()[plane].Row(row);
      const uint16_t* __restrict gains = mask.Row(row);
      for (uint32_t col = 0; col < size.fCols; ++col) {
        // Flipping the sign bit turns the stored value into a level from 0 to 65535. The product
        // and the half fit in 32 bits for maskBits up to 17.
        const uint32_t level = samples[col] ^ kSignBit16;
        samples[col] = std::min<uint32_t>((level * gains[col] + half) >> maskBits, UINT16_MAX) ^ kSignBit16;
      }
    }
  }
}

void ApplyMask32(StackView<float> image, PlaneView<const uint16_t> mask, AreaSize size, uint32_t planes,
                 uint32_t maskBits, uint16_t blackLevel) {
  const BlackLevel black(blackLevel);
  const float unit = 1.0F / static_cast<float>(1U << maskBits);
  for (uint32_t plane = 0; plane < planes; ++plane) {
    for (uint32_t row = 0; row < size.fRows; ++row) {
      float* samples = image[plane].Row(row);
      const uint16_t* gains = mask.Row(row);
      for (uint32_t col = 0; col < size.fCols; ++col) {
        samples[col] = black.Restore(std::min(black.Remove(samples[col]) * gains[col] * unit, 1.0F));
      }
    }
  }
}

void RemapArea16(SampleArea<uint16_t> area, const AreaCounts& counts, const uint16_t* table) {
  if (counts[0] == 0 || counts[1] == 0 || counts[2] == 0) return;
  AreaCounts loops = counts;
  // Reordering the loops cannot change the result, because each sample is mapped on its own; the
  // steps must not reach a sample twice, or it would be mapped twice.
  OptimizeOrder(area, loops);
  const auto [outer, middle, inner] = loops;
  for (ptrdiff_t i = 0; std::cmp_less(i, outer); ++i) {
    for (ptrdiff_t j = 0; std::cmp_less(j, middle); ++j) {
      uint16_t* run = area.fData + i * area.fSteps[0] + j * area.fSteps[1];
      for (ptrdiff_t k = 0; std::cmp_less(k, inner); ++k) run[k * area.fSteps[2]] = table[run[k * area.fSteps[2]]];
    }
  }
}

void PolynomialArea32(PlaneView<float> plane, AreaSize size, dng_point pitch, std::span<const float> coefficients,
                      uint16_t blackLevel) {
  const BlackLevel black(blackLevel);
  for (size_t row = 0; row < size.fRows; row += pitch.v) {
    float* samples = plane.Row(row);
    for (size_t col = 0; col < size.fCols; col += pitch.h) {
      const float x = black.Remove(samples[col]);
      float sum = 0;
      // Horner's scheme from the last coefficient down to c1. For 0.1, 0.5, 0.25 and x = -0.5 the
      // sum goes 0.125, 0.3125, and the result is 0.1 - 0.3125 = -0.2125.
      for (size_t k = coefficients.size() - 1; k > 0; --k) sum = (sum + coefficients[k]) * std::abs(x);
      samples[col] = black.Restore(ClampNanHigh(coefficients[0] + (x < 0 ? -sum : sum), -1, 1));
    }
  }
}

}  // namespace reference
