/*
 * Estimates one bad pixel of a Bayer mosaic from tables of directions, picked by whether the pixel
 * is green and whether it stands alone or in a bad column. BlendSmoothest sums the change along
 * each direction and averages the estimates of the smoothest ones. A lone point takes that mean as
 * it is, while a column pixel is also held within the range of near pixels of its colour. Nothing
 * is kept between calls.
 */
#include "negative/opcodes/directional_repair.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/core/scalar.h"

namespace {

/// Two pixels, as rows and columns from the bad one.
struct Pair {
  int8_t fRow1, fCol1, fRow2, fCol2;
};

// Both pixels of a gradient pair have the same colour, as a difference between colours would
// otherwise pass for an edge.
struct Direction {
  Pair fEstimate;
  Pair fGradient[8];  ///< Unused entries are zero, and so add nothing.
};

// clang-format off
constexpr Direction kGreenPoint[] = {
    {{-2, 0, 2, 0},
     {{-2, -1, 0, -1}, {-1, 1, 1, 1}, {-1, -1, 1, -1}, {0, 1, 2, 1}, {-2, 1, 0, 1}, {0, -1, 2, -1}, {-2, 0, 2, 0}}},
    {{0, -2, 0, 2},
     {{-1, -2, -1, 0}, {1, -1, 1, 1}, {-1, -1, -1, 1}, {0, -2, 0, 2}, {1, 0, 1, 2}, {-1, 0, -1, 2}, {1, -2, 1, 0}}},
    {{-1, -1, 1, 1},
     {{0, -1, 2, 1}, {-1, 0, 1, 2}, {-1, -2, 1, 0}, {-2, -1, 0, 1}, {0, -2, 2, 0}, {-2, 0, 0, 2}, {-1, -1, 1, 1}}},
    {{-1, 1, 1, -1},
     {{-1, 1, 1, -1}, {-1, 2, 1, 0}, {0, 1, 2, -1}, {-1, 0, 1, -2}, {-2, 1, 0, -1}, {0, 2, 2, 0}, {-2, 0, 0, -2}}},
};

// The diagonal neighbours of a red or blue pixel have the opposite colour, so diagonal estimates
// reach two pixels out here, where green needs only one.
constexpr Direction kOtherPoint[] = {
    {{-2, 0, 2, 0},
     {{-2, -1, 0, -1}, {-1, 1, 1, 1}, {-1, -1, 1, -1}, {0, 1, 2, 1}, {-2, 1, 0, 1}, {0, -1, 2, -1}, {-2, 0, 2, 0}, {-1, 0, 1, 0}}},
    {{0, -2, 0, 2},
     {{-1, -2, -1, 0}, {1, -1, 1, 1}, {-1, -1, -1, 1}, {0, -2, 0, 2}, {1, 0, 1, 2}, {-1, 0, -1, 2}, {1, -2, 1, 0}, {0, -1, 0, 1}}},
    {{-2, -2, 2, 2},
     {{0, -1, 2, 1}, {-1, 0, 1, 2}, {-1, -2, 1, 0}, {-2, -1, 0, 1}, {0, -2, 2, 0}, {-2, 0, 0, 2}, {-1, -1, 1, 1}, {-2, -2, 2, 2}}},
    {{-2, 2, 2, -2},
     {{-1, 1, 1, -1}, {-1, 2, 1, 0}, {0, 1, 2, -1}, {-1, 0, 1, -2}, {-2, 1, 0, -1}, {0, 2, 2, 0}, {-2, 0, 0, -2}, {-2, 2, 2, -2}}},
};

// Apart from the estimate along the row, these lie an odd number of rows away, in the other kind
// of green row, and so take the correction. The direction along the row repeats a gradient pair to
// sum seven differences like the rest.
constexpr Direction kGreenColumn[] = {
    {{-3, -1, 3, 1},
     {{-2, -1, 4, 1}, {-4, -1, 2, 1}, {0, -2, 3, -1}, {-1, 1, 2, 2}, {-2, -2, 1, -1}, {-3, 1, 0, 2}, {-3, -1, 3, 1}}},
    {{-1, -1, 1, 1},
     {{-1, -1, 1, 1}, {0, -1, 2, 1}, {-2, -1, 0, 1}, {1, -1, 3, 1}, {-3, -1, -1, 1}, {-1, -1, 2, 2}, {-2, -2, 1, 1}}},
    {{-1, -3, 1, 3},
     {{-1, -2, 1, 4}, {-1, -4, 1, 2}, {0, -2, 1, 1}, {0, -4, 1, -1}, {-1, 1, 0, 4}, {-1, -1, 0, 2}, {-1, -3, 1, 3}}},
    {{0, -2, 0, 2},
     {{0, -2, 0, 2}, {0, -2, 0, 2}, {2, -1, 2, 1}, {0, -1, 0, 1}, {-2, -1, -2, 1}, {1, -1, 1, 1}, {-1, -1, -1, 1}}},
    {{1, -3, -1, 3},
     {{-1, 2, 1, -4}, {-1, 4, 1, -2}, {0, 2, 1, -1}, {0, 4, 1, 1}, {-1, -1, 0, -4}, {-1, 1, 0, -2}, {-1, 3, 1, -3}}},
    {{1, -1, -1, 1},
     {{0, 1, 2, -1}, {-2, 1, 0, -1}, {1, 1, 3, -1}, {-3, 1, -1, -1}, {-1, 1, 2, -2}, {-2, 2, 1, -1}, {-1, 1, 1, -1}}},
    {{3, -1, -3, 1},
     {{-3, 1, 3, -1}, {-2, 1, 4, -1}, {-4, 1, 2, -1}, {0, 2, 3, 1}, {-1, -1, 2, -2}, {-2, 2, 1, 1}, {-3, -1, 0, -2}}},
};

// No direction runs straight up, since the column itself may be bad. The steepest go four rows for
// two columns.
constexpr Direction kOtherColumn[] = {
    {{-4, -2, 4, 2},
     {{0, -1, 4, 1}, {-2, -1, 2, 1}, {-4, -1, 0, 1}, {-1, -1, 3, 1}, {-3, -1, 1, 1}, {-4, -2, 4, 2}}},
    {{-2, -2, 2, 2},
     {{-2, -1, 0, 1}, {0, -1, 2, 1}, {1, -1, 3, 1}, {-1, -1, 1, 1}, {-3, -1, -1, 1}, {-2, -2, 2, 2}}},
    {{-2, -4, 2, 4},
     {{0, -3, 2, 1}, {-1, -2, 1, 2}, {-2, -1, 0, 3}, {-1, -1, 1, 3}, {-1, -3, 1, 1}, {-2, -4, 2, 4}}},
    {{0, -2, 0, 2},
     {{1, -2, 1, 2}, {-1, -2, -1, 2}, {1, -1, 1, 1}, {-1, -1, -1, 1}, {0, -2, 0, 2}}},
    {{2, -4, -2, 4},
     {{0, 3, 2, -1}, {-1, 2, 1, -2}, {-2, 1, 0, -3}, {-1, 1, 1, -3}, {-1, 3, 1, -1}, {-2, 4, 2, -4}}},
    {{-2, 2, 2, -2},
     {{0, 1, 2, -1}, {-2, 1, 0, -1}, {1, 1, 3, -1}, {-1, 1, 1, -1}, {-3, 1, -1, -1}, {-2, 2, 2, -2}}},
    {{-4, 2, 4, -2},
     {{-3, 1, 1, -1}, {0, 1, 4, -1}, {-2, 1, 2, -1}, {-4, 1, 0, -1}, {-1, 1, 3, -1}, {-4, 2, 4, -2}}},
};
// clang-format on

/// `correction` is added to every pixel of the estimates that leave the pixel's own row.
template <size_t kCount>
int32_t BlendSmoothest(const Neighbourhood& at, const Direction (&directions)[kCount], int32_t correction = 0) {
  int32_t gradients[kCount] = {};
  for (size_t i = 0; i < kCount; ++i) {
    for (const auto [row1, col1, row2, col2] : directions[i].fGradient) {
      gradients[i] += std::abs(at(row1, col1) - at(row2, col2));
    }
  }

  // Directions within one and a half times the least change take part: sums of 10, 14 and 40 give
  // a threshold of 15 and keep the first two. The least one always passes, so the count below
  // cannot stay zero.
  const int32_t threshold = 3 * std::ranges::min(gradients) / 2;
  int32_t sum = 0;
  int32_t count = 0;
  for (size_t i = 0; i < kCount; ++i) {
    if (gradients[i] > threshold) continue;
    const auto [row1, col1, row2, col2] = directions[i].fEstimate;
    sum += at(row1, col1) + at(row2, col2) + (row1 != 0 ? 2 * correction : 0);
    count += 2;
  }
  return (sum + count / 2) / count;
}

/// How much brighter the greens of this row and every second one are than those of the rows between.
int32_t GreenSplit(const Neighbourhood& at) {
  const auto corners = [&](int32_t row, int32_t col) {
    return at(-row, -col) + at(-row, col) + at(row, -col) + at(row, col);
  };
  const int32_t ownRows = corners(2, 2) + corners(0, 2);
  const int32_t nextRows = corners(1, 1) + corners(1, 3);
  const int32_t farRows = corners(3, 1) + corners(3, 3);
  // Each group adds up eight samples, so both sides weigh 32, which the shift divides out with
  // rounding. Own rows at 110 and the others at 100 give (3520 - 2400 - 800 + 16) >> 5, or 10.
  return (4 * ownRows - 3 * nextRows - farRows + 16) >> 5;
}

}  // namespace

uint16_t RepairIsolatedPoint(const Neighbourhood& around, bool isGreen) {
  return static_cast<uint16_t>(BlendSmoothest(around, isGreen ? kGreenPoint : kOtherPoint));
}

uint16_t RepairColumnPixel(const Neighbourhood& around, bool isGreen) {
  if (!isGreen) {
    const auto [low, high] = std::minmax({around(0, -2), around(0, 2)});
    return static_cast<uint16_t>(Clamp(BlendSmoothest(around, kOtherColumn), low, high));
  }
  const int32_t split = GreenSplit(around);
  const auto [low, high] = std::minmax({around(-1, -1), around(-1, 1), around(1, -1), around(1, 1)});
  // The diagonal greens lie in the other kind of row, so their limits move by the split too: 100
  // to 120 with a split of 10 allows 110 to 130. Moved limits can leave the 16-bit range, hence
  // the saturation.
  return SaturateTo<uint16_t>(Clamp(BlendSmoothest(around, kGreenColumn, split), low + split, high + split));
}
