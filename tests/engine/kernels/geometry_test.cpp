/*
 * Calls the geometry routines through their global tables and compares the output with direct
 * formulas in double precision or with small results worked out by hand. Random samples feed the
 * resampling and downsampling tests, while the warp tests use sloping planes, whose value between
 * samples is known exactly. All tests but one run whatever forms the tables hold; that one
 * installs each level in turn and then puts the full set back, since other tests share the tables.
 * Positions out of range or NaN have defined results, which are checked as well.
 */
#include "engine/kernels/expect.h"
#include "kernels/geometry/aberration.h"
#include "kernels/geometry/downsample.h"
#include "kernels/geometry/resample.h"
#include "kernels/geometry/warp.h"
#include "kernels/kernel_setup.h"
#include "support/raises.h"

namespace test {
namespace {

using testing::ElementsAre;

// Positions are fixed-point numbers with 32 fraction bits, so 0.5 becomes 2^31; the cast cuts the
// rest off towards zero.
int64_t Fixed(double position) { return static_cast<int64_t>(std::ldexp(position, 32)); }
// Integer weights count 16384 as one. Halves round up, not away from zero: a sum of 8192 gives 1
// and -8192 gives 0.
double Saturated(double weightedSum) { return std::clamp(std::floor(weightedSum / 16384 + 0.5), -32768.0, 32767.0); }

TEST(ResampleKernels, RowsMatchTheDirectSumWithinTheBounds) {
  // The step is exactly 22 of the 128 phases and the start lies at phase 89.6, so every position
  // stays 0.6 into its phase and the cut in Fixed(-5.3) cannot select a different one.
  const ResamplePositions positions{Fixed(-5.3), Fixed(0.171875), Fixed(-3), Fixed(25.9)};
  auto levels = Random<int16_t>(2), levelsOut = Random<int16_t>(2, 2, {2, 300});
  auto floats = Random<float>(), floatsOut = Random<float>(1, 2, {2, 300});
  auto weights = Samples<int16_t>({128, 24}).Randomize(-2000, 4000);
  auto floatWeights = Random<float>(1, 3, {128, 24});
  for (const uint32_t taps : {1, 4, 6, 7, 8, 12, 16, 24}) {
    const auto sum = [&](auto row, auto& table, int x) {
      const double position = -5.3 + 0.171875 * x;
      const int first = std::clamp<int>(std::floor(position), -3, 25);
      // Only the whole index is held to the bounds. At x = 182 the position is 25.98, beyond 25.9,
      // yet the phase is still 125; at x = 183 the floor is 26, so first stays 25 and the phase
      // drops to 0.
      const int phase = first == std::floor(position) ? static_cast<int>((position - first) * 128) : 0;
      double total = 0;
      for (uint32_t k = 0; k < taps; ++k) total += double(row[first + int(k)]) * table(phase, k);
      return total;
    };
    gResampleKernels.ResampleRows32(floats, floatsOut, floatsOut.Size(), positions, {floatWeights, taps});
    EXPECT_TRUE(Holds(floatsOut, [&](int y, int x) { return sum(floats[0].Row(y), floatWeights, x); }, 1e-5));
    gResampleKernels.ResampleRows16(levels, levelsOut, levelsOut.Size(), positions, {weights, taps});
    EXPECT_TRUE(Holds(levelsOut, [&](int y, int x) { return Saturated(sum(levels[0].Row(y), weights, x)); }));
    gResampleKernels.ResamplePlanes16(levels, levelsOut, 300, 2, positions, {weights, taps});
    EXPECT_TRUE(
        Holds(levelsOut[1], {1, 300}, [&](int, int x) { return Saturated(sum(levels[1].Row(0), weights, x)); }));
  }
}

TEST(ResampleKernels, ColumnsSaturateAndSkipZeroWeights) {
  auto levels = Random<int16_t>(), levelsOut = levels;
  // The weights sum to 16384, but the negative one lets the result overshoot: levels -32768 and
  // 32767 would give about 56767, which has to stop at 32767.
  gResampleKernels.FilterColumns16(levels, &levelsOut(0, 0), 37, std::vector<int16_t>{-6000, 22384});
  EXPECT_TRUE(Holds(levelsOut[0], {1, 37},
                    [&](int, int x) { return Saturated(-6000.0 * levels(0, x) + 22384.0 * levels(1, x)); }));

  // NaN times zero is still NaN, so the row with zero weight must be left out: 2 * 0.5 + 4 * 2 =
  // 9.
  const float column[] = {2, kNaN, 4};
  float sum = 0;
  gResampleKernels.FilterColumns32({column, 1}, &sum, 1, std::vector{0.5f, 0.0f, 2.0f});
  EXPECT_EQ(sum, 9);
}

TEST(ResampleKernels, ZoomHalveAndTranspose) {
  auto src = Random<int16_t>(1, 1, {19, 11}), dst = Random<int16_t>(1, 2, {11, 19});
  gResampleKernels.Transpose16(src, dst, src.Size());
  EXPECT_TRUE(Holds(dst, [&](int y, int x) { return src(x, y); }));
  // Positions run -1, -0.5, 0, 0.5 and on, so columns 0 to 3 all take sample 0 and those from 14
  // on take sample 6.
  gResampleKernels.ZoomRowsNearest16(src, dst, dst.Size(), {Fixed(-1), Fixed(0.5), 0, Fixed(6)});
  EXPECT_TRUE(Holds(dst, [&](int y, int x) { return src(y, std::clamp(x / 2 - 1, 0, 6)); }));

  // Halved in place with a row step of 3, so results land at 0, 1, 3 and 4. Blocks cut by the odd
  // edge average what they have: (10 + 21) / 2 = 15.5 rounds to 16, and the lone 65535 must not
  // wrap.
  std::array<uint16_t, 9> block{1, 2, 10, 3, 4, 21, 5, 8, 65535};
  gResampleKernels.HalveArea16({block.data(), 3}, {3, 3}, {2, 2}, 1);
  EXPECT_THAT((std::array{block[0], block[1], block[3], block[4]}), ElementsAre(3, 16, 7, 65535));
}

TEST(DownsampleKernels, GiveRoundedBlockMeans) {
  constexpr AreaSize kOut{2, 20};
  // The largest block, 6 by 6, needs exactly these 12 by 120 samples for a 2 by 20 output.
  auto levels = Random<int16_t>(1, 1, {12, 120}), levelsOut = levels;
  auto plain = Random<uint16_t>(1, 2, {12, 120}), plainOut = plain;
  auto floats = Random<float>(1, 3, {12, 120}), floatsOut = floats;
  for (const AreaSize block : {AreaSize{1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 6}, {2, 3}}) {
    const auto mean = [&](auto& src, int y, int x) {
      double sum = 0;
      Visit(block, [&](int i, int j) { sum += src(y * block.fRows + i, x * block.fCols + j); });
      return sum / (block.fRows * block.fCols);
    };
    gDownsampleKernels.DownsampleBox16(levels, levelsOut, kOut, block);
    EXPECT_TRUE(Holds(levelsOut[0], kOut, [&](int y, int x) { return std::floor(mean(levels, y, x) + 0.5); }));
    gDownsampleKernels.BoxDownsample16(plain, plainOut, kOut, block);
    EXPECT_TRUE(Holds(plainOut[0], kOut, [&](int y, int x) { return std::floor(mean(plain, y, x) + 0.5); }));
    gDownsampleKernels.DownsampleBox32(floats, floatsOut, kOut, block);
    EXPECT_TRUE(Holds(floatsOut[0], kOut, [&](int y, int x) { return mean(floats, y, x); }, 1e-6));
  }
}

TEST(WarpKernels, MapPositions) {
  constexpr WarpBounds kBounds{{-50, -60}, {70, 80}};
  const auto& k = gWarpKernels;
  // Runs a kernel on a single position, which it overwrites in place; results are listed as y,
  // then x.
  const auto mapped = [&](auto kernel, float y, float x, auto... arguments) {
    kernel({{&y, &x}}, {1, 1}, kBounds, arguments...);
    return std::array{y, x};
  };
  // The rows multiply (x, y, 1) and the first one yields x: they give 10, 28 and 4, so y = 28 / 4
  // and x = 10 / 4.
  EXPECT_THAT(mapped(k.WarpCoordinatesProjective32, 2, 3, ProjectiveMap{{1, 2, 3}, {4, 5, 6}, {1, 0, 1}}),
              ElementsAre(7, 2.5));
  // A zero denominator is raised to 0.1, so y = 2 / 0.1 = 20, and x = 300 is held at 80.
  EXPECT_THAT(mapped(k.WarpCoordinatesProjective32, 2, 30, ProjectiveMap{.fDenominatorRow = {}}), ElementsAre(20, 80));
  // The offset from the centre is (2, 2) with squared radius 8, and the factor is (1 + 0.25 * 8) *
  // 2 = 6, so each target coordinate gains 12.
  EXPECT_THAT(mapped(k.WarpCoordinatesRadial32, 3, 4, RadialMap{1, 0.25f, {1, 2}, {10, 20}, 2, 99}),
              ElementsAre(22, 32));
  EXPECT_THAT(mapped(k.WarpCoordinatesScale32, 3, 4, 2.0f, WarpPoint{1, 1}, WarpPoint{10, 20}), ElementsAre(14, 26));
  const float ratios[] = {1, 3, 3};
  // The scaled offset (0.375, 0.5) has length 0.625, where the table gives 1 + 0.625 * 2 = 2.25.
  // Hence y = 1 + 0.375 * 8 * 2.25 and x = 2 + 0.5 * 16 * 2.25.
  EXPECT_THAT(mapped(k.RadialWarpCoordinates32, 4, 6, RadialTableMap{{1, 2}, {0.125f, 0.125f}, {8, 16}, {ratios, 1}}),
              ElementsAre(7.75, 20));
  // Every map sends what is not a number to the upper bounds, the projective denominator's included.
  EXPECT_THAT(mapped(k.WarpCoordinatesScale32, kNaN, 4, 1.0f, WarpPoint{1, 1}, WarpPoint{10, 20}), ElementsAre(70, 4));
  EXPECT_THAT(mapped(k.WarpCoordinatesScale32, 3, kNaN, 2.0f, WarpPoint{1, 1}, WarpPoint{10, 20}), ElementsAre(14, 80));
  // The NaN in y spoils the radius too, which must become a number before the zero coefficient
  // multiplies it; otherwise x would end at 80 instead of 20 + 2.
  EXPECT_THAT(mapped(k.WarpCoordinatesRadial32, kNaN, 4, RadialMap{1, 0, {1, 2}, {10, 20}, 1, 99}),
              ElementsAre(70, 22));
  EXPECT_THAT(mapped(k.WarpCoordinatesRadial32, 3, 4, RadialMap{kNaN, 0, {1, 2}, {10, 20}, 1, 99}),
              ElementsAre(70, 80));
  EXPECT_THAT(mapped(k.WarpCoordinatesProjective32, kNaN, 3, ProjectiveMap{}), ElementsAre(70, 80));
  // Infinity times x = 0 makes the denominator NaN, which is taken as 10, so y = 2 / 10.
  EXPECT_THAT(mapped(k.WarpCoordinatesProjective32, 2, 0, ProjectiveMap{.fDenominatorRow = {kInfinity, 0, 1}}),
              ElementsAre(0.2f, 0));
  EXPECT_THAT(mapped(k.RadialWarpCoordinates32, kNaN, kNaN, RadialTableMap{{1, 2}, {1, 1}, {1, 1}, {ratios, 1}}),
              ElementsAre(70, 80));

  Samples<float> positions(kPatch, 2);
  k.FillCoordinates32(positions, kPatch, {10, -20});
  EXPECT_TRUE(HoldsPixels(positions, [](int y, int x) { return std::array{y + 10, x - 20}; }));
}

/// Bilinear weights in the middle of a window, which reproduce a sloping plane at each phase.
template <typename T>
struct BilinearWeights {
  // With 4 taps, phase 4 gives 0, 0.5, 0.5, 0. Products are multiples of 1/64, so with one = 16384
  // they are whole and the cast loses nothing.
  BilinearWeights(int taps, double one) : fTaps(taps) {
    const int centre = taps / 2 - 1;
    const auto along = [=](int phase, int tap) { return std::max(0.0, 1 - std::abs(tap - centre - phase / 8.0)); };
    Visit({8, 8}, [&](int v, int h) {
      Visit({fTaps, fTaps}, [&](int i, int j) { fBlocks.push_back(static_cast<T>(one * along(v, i) * along(h, j))); });
    });
  }
  // The result points into fBlocks, so this object must outlive it; a temporary lasts until the
  // kernel call that it is passed to has ended.
  operator WindowWeights<T>() const {
    return {fBlocks.data(), fTaps, 8, int32_t(8 * fTaps * fTaps), int32_t(fTaps * fTaps)};
  }

  uint32_t fTaps;
  std::vector<T> fBlocks;
};

// The source slopes by 800 per row and -8 per column, and positions are multiples of 1/8, so each
// expected level is whole and integer and float kernels can share one formula.
template <typename T>
void CheckWarpResample(auto kernel, double one) {
  const dng_rect bounds(100, -10, 120, 30);
  Samples<T> src({20, 40}, 2), dst(kPatch, 2);
  for (int plane : {0, 1}) src.Set([=](int y, int x) { return 800 * y - 8 * x + plane; }, plane);
  // A column of rows and a row of columns that are not numbers, crossing at (2, 5).
  Samples<float> positions(kPatch, 2);
  positions.Set([](int y, int x) { return x == 5 ? kNaN : 96 + 5.375 * y; }, 0)
      .Set([](int y, int x) { return y == 2 ? kNaN : x * 1.625 - 20; }, 1);
  for (const int taps : {2, 4, 6}) {
    const int before = taps / 2 - 1;
    // Within the first and last windows of an axis, NaN taking the last.
    const auto held = [&](double place, int length) {
      // A window starts before samples ahead of its place, so 4 taps on 20 rows allow places 1 to
      // 17; row 96 is place -4 and is held at 1.
      const double last = length - taps + before;
      return std::isnan(place) ? last : std::clamp<double>(place, before, last);
    };
    kernel(positions, {src, bounds}, dst, kPatch, 2, BilinearWeights<T>(taps, one), -before);
    EXPECT_TRUE(HoldsPixels(dst,
                            [&](int y, int x) {
                              const double level =
                                  800 * held(positions(y, x, 0) - 100, 20) - 8 * held(positions(y, x, 1) + 10, 40);
                              return std::array{level, level + 1};
                            }))
        << taps << " taps";
  }
  // Four taps do not fit into three rows, so the kernel must raise instead of reading outside the
  // source.
  EXPECT_RAISES(kErrorProgram,
                kernel(positions, {src, dng_rect(0, 0, 3, 9)}, dst, kPatch, 2, BilinearWeights<T>(4, one), -1));
}

TEST(WarpKernels, ResampleInsideTheSourceAtEveryLevel) {
  for (int32_t level = 0; level <= int32_t(ProcessorKernelLevel()); ++level) {
    SCOPED_TRACE(level);
    // Level 0 runs with the vector forms switched off. The kernels are fetched from the table only
    // after this call, because it changes the entries.
    SetupKernelSuite(level > 0, level);
    CheckWarpResample<int16_t>(gWarpKernels.WarpResample16, 16384);
    CheckWarpResample<float>(gWarpKernels.WarpResample32, 1);
  }
  SetupKernelSuite(true);
}

TEST(WarpKernels, RadialWarpScalesEachPlaneAndSurvivesWildRatios) {
  const auto value = [](double y, double x) { return (y - 4 * x) / 64; };
  Samples<float> src({40, 40}, 4), dst({9, 9}, 4, 7);
  for (int plane = 0; plane < 4; ++plane) src.Set(value, plane);
  // A ratio that is not a number takes the last window, as one too large does.
  const float stepped[] = {0.5f, 1.25f}, huge[] = {1e30f, 1e30f}, broken[] = {kNaN, kNaN};
  // A null table leaves its plane alone, so plane 1 keeps the 7 that it was filled with.
  const std::array<const float*, 4> ratios{stepped, nullptr, huge, broken};
  // The origin {19, 9} is that of the window's first sample; the bilinear centre of 4 taps lies
  // one further, hence 20 and 10 below.
  gWarpKernels.RadialWarp32({src, dng_rect(0, 0, 40, 40)}, dst, {dng_rect(1, 1, 10, 10), ratios, 1, 0.01f, 2, {19, 9}},
                            BilinearWeights<float>(4, 1));
  EXPECT_TRUE(HoldsPixels(
      dst,
      [&](int y, int x) {
        // The table index rounds at 0.5, which 0.01 places at a squared distance of 50; no pixel
        // hits 50 exactly. Pixel (0, 0) has 3 and reads from (20.5, 10.5).
        const double ratio = (x + 1) * (x + 1) + 2 * (y + 1) * (y + 1) < 50 ? 0.5 : 1.25;
        // The last window of 40 samples starts at 36 and has its centre at 37, to which the last
        // of 8 phases adds 7/8.
        const double last = value(37.875, 37.875);
        return std::array{value(20 + ratio * (y + 1), 10 + ratio * (x + 1)), 7.0, last, last};
      },
      1e-6));
}

TEST(AberrationKernels, RecoverAKnownShift) {
  // The first colour lies 0.5 and the third -0.25 samples along a gradient of 0.2; the middle pixel is clipped.
  const float first[] = {0.3f, 2, 0.3f}, reference[] = {0.5f, 0.5f, 0.5f}, third[] = {0.55f, 0.55f, 0.55f};
  const float gradient[] = {0.2f, 0.2f, 0.2f}, flat[3] = {}, weight[] = {2, 2, 2};
  const AberrationRow<3> row{.fColors = {first, reference, third},
                             .fGradientsX = {gradient, gradient},
                             .fGradientsY = {flat, flat},
                             .fWeights = {weight, weight},
                             .fCount = 3,
                             .fOffsets = {0.1f},
                             .fBasis = {1, 10},
                             .fBasisSteps = {0, 1},
                             .fX = 9};
  std::array<AberrationSums, 4> sums;
  gAberrationKernels.StudyCAAccumulate3(row, {0, 1, 4, 0.01f}, sums);
  // Both unclipped pixels weigh 4. The second basis value runs 10, 11, 12 and must advance over
  // the clipped pixel too: 4 * (10 + 12) = 88.
  EXPECT_THAT(sums[0].fWeights, ElementsAre(8, 88, 0, 0));
  // The shift is (0.5 - (0.3 + 0.1)) / 0.2 = 0.5, with the offset added to the first colour.
  EXPECT_NEAR(sums[0].fShifts[1], 88 * 0.5, 1e-4);
  EXPECT_EQ(sums[1].fShifts[0], 0);
  EXPECT_NEAR(sums[2].fShifts[0], 8 * -0.25, 1e-5);

  // Sums carry on from the first call. With the limit at 0.1 the first colour, 0.1 off the
  // reference, adds nothing, while the third, 0.05 off, adds another 8.
  gAberrationKernels.StudyCAAccumulate3(row, {0, 1, 0.1f, 0.01f}, sums);
  EXPECT_EQ(sums[0].fWeights[0], 8);
  EXPECT_EQ(sums[2].fWeights[0], 16);
}

TEST(AberrationKernels, ShiftByGridWhereverItsNeighboursLie) {
  // Nodes 40 pixels apart from (10, 20) on; a position's shifts are the bilinear mean of its cell's four nodes, held
  // at the outer nodes, and must not depend on whether its neighbours lie in the same cell.
  const float shiftsV[12] = {0.5f, -1, 2, 0.25f, 0, -0.75f, 1.5f, 3, -2, 0.125f, 1, -0.5f};
  const float shiftsH[12] = {1, 0, -1, 2, 0.5f, -0.5f, 3, 0.25f, -2, 1.5f, 0, 0.75f};
  const ShiftGrid grid{shiftsV, shiftsH, 3, 4, {10, 20}, 0.025f, 0.025f, -100, 500, -100, 500};
  constexpr int kCols = 300;
  std::vector<float> v, h;
  // Row 0 lies before the first node, 90 on the last and 131 after it.
  for (const float row : {0.0f, 47.5f, 90.0f, 131.0f}) {
    for (int col = 0; col < kCols; ++col) {
      v.push_back(row);
      h.push_back(float(col) * 0.6f);
    }
  }
  std::vector<float> scatteredV(v.size()), scatteredH(h.size());
  std::vector<size_t> order(v.size());
  // 37 shares no factor with 1200, so each index occurs once.
  for (size_t i = 0; i < order.size(); ++i) order[i] = i * 37 % order.size();
  for (size_t i = 0; i < order.size(); ++i) {
    scatteredV[i] = v[order[i]];
    scatteredH[i] = h[order[i]];
  }
  const std::vector<float> originalV = v, originalH = h;
  const auto shift = [&](std::vector<float>& rows, std::vector<float>& cols) {
    gAberrationKernels.ShiftPositionsByGrid32({{rows.data(), cols.data()}, kCols}, {4, kCols}, grid);
  };
  shift(v, h);
  shift(scatteredV, scatteredH);
  const auto interpolate = [](const float* nodes, double gy, double gx) {
    // On the last node the cell is held one short: gx = 3 gives c = 2 and fx = 1, which selects
    // node 3 without reading past the grid.
    const int r = std::min(int(gy), 1), c = std::min(int(gx), 2);
    const double fy = gy - r, fx = gx - c;
    const auto at = [&](int dr, int dc) { return double(nodes[(r + dr) * 4 + c + dc]); };
    return (at(0, 0) * (1 - fx) + at(0, 1) * fx) * (1 - fy) + (at(1, 0) * (1 - fx) + at(1, 1) * fx) * fy;
  };
  for (size_t i = 0; i < v.size(); ++i) {
    const double gy = std::clamp((originalV[i] - 10) / 40.0, 0.0, 2.0);
    const double gx = std::clamp((originalH[i] - 20) / 40.0, 0.0, 3.0);
    ASSERT_NEAR(v[i], originalV[i] + interpolate(shiftsV, gy, gx), 1e-4) << i;
    ASSERT_NEAR(h[i], originalH[i] + interpolate(shiftsH, gy, gx), 1e-4) << i;
  }
  for (size_t i = 0; i < order.size(); ++i) {
    ASSERT_EQ(scatteredV[i], v[order[i]]) << i;
    ASSERT_EQ(scatteredH[i], h[order[i]]) << i;
  }
}

}  // namespace
}  // namespace test
