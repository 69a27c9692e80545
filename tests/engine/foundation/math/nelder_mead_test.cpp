/*
 * Runs a downhill simplex search on functions whose course can be predicted. The search reads its
 * start from x and leaves its answer there and in value, while the return tells whether it
 * converged within the iteration limit. Recording and counting the calls exposes the starting
 * simplex and the work per iteration.
 */
#include "foundation/math/nelder_mead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>

namespace {

TEST(NelderMead, FindsTheMinimumOfTheRosenbrockValley) {
  std::array<double, 2> x{-1.2, 1};
  double value = 0;
  // The start costs 100 * 0.44^2 + 2.2^2 = 24.2; the minimum is 0 at (1, 1), along a curved
  // valley.
  const auto rosenbrock = [](std::span<const double> p) {
    return 100 * std::pow(p[1] - p[0] * p[0], 2) + std::pow(1 - p[0], 2);
  };
  EXPECT_TRUE(MinimizeNelderMead(std::span<double>(x), value, rosenbrock, 1e-8, 1e-12, 5000));
  EXPECT_NEAR(x[0], 1, 1e-4);
  EXPECT_NEAR(x[1], 1, 1e-4);
  EXPECT_NEAR(value, 0, 1e-8);
}

TEST(NelderMead, StartsFromARelativeSimplexAndEndsOnItsLimits) {
  int32_t calls = 0;
  std::vector<std::vector<double>> seen;
  const auto record = [&](std::span<const double> p) {
    ++calls;
    seen.emplace_back(p.begin(), p.end());
    return 1.0;
  };
  // A constant energy shrinks the simplex by half in every iteration.
  std::array<double, 2> x{0, -4};
  double value = 0;
  EXPECT_FALSE(MinimizeNelderMead(std::span<double>(x), value, record, 1e-3, 1e-3, 1));
  ASSERT_GE(seen.size(), size_t{3});
  // A coordinate of zero is moved by a fixed 0.00025, since a share of zero would leave the
  // simplex flat. Others move by a twentieth, -4 to -4.2.
  EXPECT_EQ(seen[1], (std::vector<double>{0.00025, -4}));
  EXPECT_EQ(seen[2], (std::vector<double>{0, -4.2}));

  x = {0, -4};
  calls = 0;
  EXPECT_TRUE(MinimizeNelderMead(std::span<double>(x), value, record, 1e-3, 1e-3, 100));
  EXPECT_EQ(value, 1);
  // 0.2 halves below 1e-3 after eight iterations, each a reflection, a contraction and a shrink of two vertices.
  EXPECT_EQ(calls, 3 + 8 * 4);

  std::array<double, 0> none{};
  EXPECT_TRUE(MinimizeNelderMead(std::span<double>(none), value, record, 1e-3, 1e-3, 10));
}

TEST(NelderMead, EndsWhenEveryValueIsNotANumber) {
  std::array<double, 3> x{1, 2, 3};
  double value = 0;
  const auto broken = [](std::span<const double>) { return std::numeric_limits<double>::quiet_NaN(); };
  EXPECT_FALSE(MinimizeNelderMead(std::span<double>(x), value, broken, 1e-3, 1e-3, 50));
  // NaN costs are reported as infinity, so a caller never receives a NaN here.
  EXPECT_EQ(value, std::numeric_limits<double>::infinity());
  // A forbidden start still lets the finite vertices lead.
  const auto forbidden = [](std::span<const double> p) {
    // Of the four starting vertices just the one that moves the first coordinate, to 1.05, has a
    // finite cost.
    return p[0] == 1 ? std::numeric_limits<double>::infinity() : p[0] * p[0];
  };
  x = {1, 2, 3};
  MinimizeNelderMead(std::span<double>(x), value, forbidden, 1e-6, 1e-9, 2000);
  EXPECT_NEAR(x[0], 0, 1e-3);
}

}  // namespace
