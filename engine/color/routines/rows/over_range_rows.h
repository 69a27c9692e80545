#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

/// A grid of float RGB for inputs from -1 to 6, with half of its nodes between 0 and 1.
struct HuxOverRangeRecord {
  static constexpr uint32_t kPoints = 32;
  static constexpr float kLowest = -1, kHighest = 6;
  /// The nodes of the whole inputs, from the lowest up; the last is repeated.
  static constexpr std::array<float, 9> kKnots = {0, 3, 19, 23, 25, 27, 29, 31, 31};

  using Node = std::array<float, 3>;

  /// One for each node of red; blue varies fastest.
  std::span<const uint8_t* const> fSlices;
  bool fSimplex;
};

/// From and to `HuxLayout::kRGBFloat`. Inputs are held within the grid, NaN at its lowest; results are not held.
void HuxRowRGBtoRGBOverRange(const void* src, void* dst, size_t count, const HuxOverRangeRecord& grid);
