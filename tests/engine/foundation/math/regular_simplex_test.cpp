#include "foundation/math/regular_simplex.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

TEST(RegularSimplex, FindsTheMinimumOfABowlInFiveDimensions) {
  constexpr std::array<double, 5> kCentre{3, -2, 0.5, 7, -1};
  const auto bowl = [&](const std::array<double, 5>& p) {
    double sum = 0;
    for (size_t k = 0; k < 5; ++k) sum += (k + 1) * (p[k] - kCentre[k]) * (p[k] - kCentre[k]);
    return sum;
  };
  const RegularSimplexResult<5> result = MinimizeRegularSimplex(std::array<double, 5>{}, 1.0, 1e-12, 5000, bowl);
  for (size_t k = 0; k < 5; ++k) EXPECT_NEAR(result.point[k], kCentre[k], 1e-3) << k;
  EXPECT_EQ(result.cost, bowl(result.point));
  EXPECT_LT(result.cost, 1e-6);
}

TEST(RegularSimplex, StartsFromARegularSimplexAndStopsOnTheSpreadOfCostsOrItsIterations) {
  // The first costs asked for are the starting simplex's: every side `edge` long, the start among its vertices.
  std::vector<std::array<double, 3>> seen;
  const auto flat = [&](const std::array<double, 3>& p) {
    seen.push_back(p);
    return 1.0;
  };
  const std::array<double, 3> start{10, 20, 30};
  const RegularSimplexResult<3> result = MinimizeRegularSimplex(start, 2.5, 1e-9, 100, flat);
  // Equal costs have no spread: the search stops before it moves.
  ASSERT_EQ(seen.size(), 4U);
  EXPECT_EQ(seen[0], start);
  EXPECT_EQ(result.point, start);
  for (size_t i = 0; i < 4; ++i) {
    for (size_t j = i + 1; j < 4; ++j) {
      const double side = std::hypot(seen[i][0] - seen[j][0], seen[i][1] - seen[j][1], seen[i][2] - seen[j][2]);
      EXPECT_NEAR(side, 2.5, 1e-12) << i << ", " << j;
    }
  }

  // A cost that never settles runs out of iterations, each asking for a reflection, a contraction and a shrink's
  // three costs at most.
  int32_t calls = 0;
  const auto slope = [&](const std::array<double, 3>& p) {
    ++calls;
    return p[0] + p[1] + p[2];
  };
  MinimizeRegularSimplex(start, 1.0, 1e-9, 7, slope);
  EXPECT_GT(calls, 4 + 7);
  EXPECT_LE(calls, 4 + 7 * 5);
}

}  // namespace
