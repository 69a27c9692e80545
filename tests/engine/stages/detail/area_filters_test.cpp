/*
 * Checks the area filters against plain per-pixel formulas. The blur and the minimum run as pipe
 * stages over a whole image, in 16-bit and 32-bit buffers, while the gradients are called directly
 * on a small array of floats.
 */
#include "stages/detail/area_filters.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/core/scalar.h"
#include "render/pipe/worker.h"
#include "stages/detail/blur.h"
#include "support/raises.h"
#include "support/stages.h"

namespace {

using test::Pixels;

constexpr dng_rect kBounds(0, 0, 70, 90);

TEST(AreaFilters, TheBlurSpreadsAPointAsEachPlanesWidthAsks) {
  const auto point = test::ImageOf(kBounds, 3, PixelType::kUint16,
                                   [](int32_t row, int32_t col, uint32_t) { return row == 35 && col == 45; });
  constexpr std::array kWidths{0.0, 3.0, 6.0};
  const auto blur = [&](zv_pipe& pipe) { AppendStage_Blur(pipe, kWidths); };
  const auto expected = [&](int32_t row, int32_t col, uint32_t plane) -> double {
    // A width of 0 must leave its plane as it was, even beside planes that are blurred.
    if (plane == 0) return row == 35 && col == 45;
    const double twiceVariance = Square(kWidths[plane]) + 1.0 / 6;  // A pixel has a width of its own.
    // Dividing by pi times twice the variance makes the weights sum to 1: width 3 gives 9.17 and a
    // peak near 0.035. The point lies 35 or more pixels from the edges, so their handling does not
    // show.
    return std::exp(-(Square(row - 35) + Square(col - 45)) / twiceVariance) / (std::numbers::pi * twiceVariance);
  };
  for (const BufferType type : {BufferType::k16, BufferType::k32}) {
    EXPECT_LT(test::MaxDifference(test::RunStages(*point, blur, {type}), expected), 1e-4);
    EXPECT_TRUE(test::SameForAnyTiling(*point, blur, {type}));
  }
  EXPECT_RAISES(kErrorProgram, zv_gaussian_kernel{NAN});
}

TEST(AreaFilters, TheMinimumIsThatOfTheSquare) {
  const auto image = test::ImageOf(kBounds, 2, PixelType::kUint16, test::Noise);
  const Pixels source(*image);
  const auto expected = [&](int32_t row, int32_t col, uint32_t plane) {
    float least = 1;
    // Beyond the border the edge pixel repeats: at row 0, rows -2 to 2 read 0, 0, 0, 1, 2.
    for (int32_t y = row - 2; y <= row + 2; ++y) {
      for (int32_t x = col - 2; x <= col + 2; ++x)
        least = std::min(least, source(Clamp(y, 0, 69), Clamp(x, 0, 89), plane));
    }
    return least;
  };
  for (const BufferType type : {BufferType::k16, BufferType::k32}) {
    const Pixels result = test::RunStages(*image, [](zv_pipe& pipe) { AppendStage_MinFilter(pipe, 2, 2); }, {type});
    EXPECT_LT(test::MaxDifference(result, expected), 1e-6);
  }
}

TEST(AreaFilters, TheGradientsOfASlopeAreItsSteps) {
  const Pixels slope({0, 0, 5, 5}, 1, [](int32_t row, int32_t col, uint32_t) { return 3 * row - 2 * col; });
  // Starting at (1, 1) leaves a neighbour on every side of the 3 x 3 area for the filters to read.
  const PlaneView<const float> inner = PlaneView<const float>{slope.samples.data(), 5}.At(1, 1);
  zv_pipe_worker worker;
  std::vector<float> result(9);
  GradientX32(worker, inner, {result.data(), 3}, {3, 3});
  EXPECT_EQ(result, std::vector<float>(9, -2));
  GradientY32(worker, inner, {result.data(), 3}, {3, 3});
  EXPECT_EQ(result, std::vector<float>(9, 3));
}

}  // namespace
