/*
 * Runs noise filters on random samples and compares them with plain versions of the same
 * arithmetic written in the tests. The rank, median and flat-noise filters run as pipe stages
 * through RunStages, while the row buffers and the bilateral filter are called directly.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/host/engine_host.h"
#include "stages/detail/bilateral_filter.h"
#include "stages/noise/flat_noise.h"
#include "stages/noise/noise_curves.h"
#include "stages/noise/rank_filters.h"
#include "stages/noise/row_buffers.h"
#include "support/stages.h"

namespace test {
namespace {

// The inner area keeps 4 pixels from each side, so the neighbours that the expected values read
// lie within the image.
constexpr dng_rect kBounds{0, 0, 50, 70}, kInner{4, 4, 46, 66};
// One step of 16 bits, with 1% to spare for floating-point rounding.
constexpr double kOneLevel = 1.01 / 65535;

TEST(RankFilter, HoldsSamplesBetweenTheirSortedNeighbours) {
  const auto image = ImageOf(kBounds, 3, PixelType::kUint16, Noise);
  const Pixels source(*image);
  const std::array<double, 3> ranks{0, 1.5, 9};
  const auto expected = [&](int32_t row, int32_t col, uint32_t plane) {
    std::array<float, 9> s;
    for (int32_t k = 0; k < 9; ++k) s[k] = source(row + k / 3 - 1, col + k % 3 - 1, plane);
    std::ranges::sort(s);
    const float own = source(row, col, plane);
    // Rank 0 leaves the sample alone. Rank 1.5 limits it to halfway between s[1] and s[2] below
    // and s[6] and s[7] above. Rank 9 is past the middle of the nine, where both limits meet in
    // the median s[4].
    return plane == 0 ? own : plane == 1 ? std::clamp(own, (s[1] + s[2]) / 2, (s[6] + s[7]) / 2) : s[4];
  };
  for (const BufferType type : {BufferType::k16, BufferType::k32}) {
    const Pixels result = RunStages(*image, [&](zv_pipe& pipe) { AppendStage_Rank(pipe, ranks); }, {type, kInner});
    EXPECT_LT(MaxDifference(result, expected), kOneLevel);
  }
}

TEST(MedianFilter, IsTheMedianOfRowMediansWithinItsLimit) {
  const auto image = ImageOf(kBounds, 3, PixelType::kUint16, Noise);
  const Pixels source(*image);
  const std::array<double, 3> amounts{0, 0.1, 0.4};
  const auto median = [](auto at) {
    std::array<double, 5> s{at(-2), at(-1), at(0), at(1), at(2)};
    std::ranges::sort(s);
    return s[2];
  };
  const auto expected = [&](int32_t row, int32_t col, uint32_t plane) {
    const double own = source(row, col, plane);
    // Takes the median of five in each of five rows and then the median of those, which can differ
    // from the median of all 25 samples.
    const double middle =
        median([&](int32_t dy) { return median([&](int32_t dx) { return source(row + dy, col + dx, plane); }); });
    // With an amount of 0.1, a sample of 0.5 whose median is 0.7 moves just to 0.6. Amount 0 keeps
    // plane 0 as it is.
    return std::clamp(middle, own - amounts[plane], own + amounts[plane]);
  };
  const auto append = [&](zv_pipe& pipe) { AppendStage_Median(pipe, std::array{2, 2, 2}, amounts); };
  EXPECT_LT(MaxDifference(RunStages(*image, append, {BufferType::k16, kInner}), expected), kOneLevel);
}

TEST(FlatNoise, FormulaFollowsTheCurveAndComesBack) {
  const zv_flatten_raw_noise_curve curve(dng_noise_function(1e-4, 1e-6), 0.05, 0.25);
  const auto image = ImageOf(kBounds, 3, PixelType::kFloat, Noise);
  const auto flatten = [&](zv_pipe& pipe) {
    AppendStage_ApplyFlatNoise(pipe, curve, FlatNoiseDirection::kFlatten, {.fExact = true});
  };
  const auto expected = [&](int32_t row, int32_t col, uint32_t plane) {
    return curve.Evaluate(Noise(row, col, plane));
  };
  EXPECT_LT(MaxDifference(RunStages(*image, flatten), expected), 1e-5);

  const Pixels restored = RunStages(*image, [&](zv_pipe& pipe) {
    // Both directions run in one pipe with the same curve, so restoring has to undo the
    // flattening.
    flatten(pipe);
    AppendStage_ApplyFlatNoise(pipe, curve, FlatNoiseDirection::kRestore, {.fExact = true});
  });
  EXPECT_LT(MaxDifference(restored, Noise), 1e-5);
}

TEST(RowBuffers, RotateAndAvoidStridesThatCollideInTheCache) {
  zv_row_buffers rows;
  rows.Allocate(DefaultAllocator(), {.fRows = 3, .fPlanes = 2, .fWidthBytes = 32768});
  // Rows of exactly 32 KiB would put the same column of each row at addresses that compete for the
  // same cache lines, so 64 bytes are added.
  EXPECT_EQ(rows.Stride(), 32768 + 64);
  // Adding instead of assigning relies on new rows being filled with zeros.
  for (uint8_t row = 0; row < 3; ++row) rows.Row<uint8_t>(row, 1)[0] += row;
  rows.Rotate(3);
  // The last row has come first and the others have moved down by one, so row 1 now holds what was
  // row 0.
  EXPECT_EQ(rows.Row<uint8_t>(0, 1)[0], 2);
  EXPECT_EQ(rows.Row<uint8_t>(1, 1)[0], 0);
  rows.Release();
  EXPECT_EQ(rows.RowCount(), 0);
}

TEST(BilateralFilter, SmoothsBothSidesOfAnEdgeAndKeepsIt) {
  // The area starts at odd offsets, one of them negative, so a filter that counted from 0 would go
  // wrong.
  const dng_rect bounds(-13, 5, 110, 150);
  const auto step = [](int32_t, int32_t col, uint32_t) { return col < 71 ? 0.2 : 0.8; };
  const auto noisy = ImageOf(bounds, 1, PixelType::kFloat, [&](int32_t row, int32_t col, uint32_t) {
    // The noise reaches 0.02 to either side, and the step of 0.6 is six times the range sigma of
    // 0.1, so the sides should not mix.
    return step(row, col, 0) + 0.04 * (Noise(row, col, 0) - 0.5);
  });
  zv_host host;
  const auto filter = [&](const dng_rect& area, double sigma) {
    const auto result = MakeImage(host, area, 1, PixelType::kFloat);
    BilateralFilterDownsample(host, *noisy, *result, area, sigma, 0.1);
    return Pixels(*result);
  };
  for (const double sigma : {10, 30}) {
    const Pixels whole = filter(bounds, sigma);
    EXPECT_LT(MaxDifference(whole, step), 0.01);
    // A part filtered alone must equal the same part of the whole, so the coarse grid may not
    // depend on the area asked for. Columns 53 to 82 take in the edge at 71.
    EXPECT_LT(MaxDifference(filter({31, 53, 60, 82}, sigma), whole), 1e-6);
  }
  EXPECT_EQ(BilateralGridSourceArea(*noisy, bounds, 10), bounds);
  // One pixel needs a neighbourhood set by sigma, not the full width of 145.
  EXPECT_LT(BilateralGridSourceArea(*noisy, {50, 70, 51, 71}, 4).W(), 50);
}

}  // namespace
}  // namespace test
