/*
 * Checks the convolution, box, rank, wavelet, pyramid and bilateral grid kernels against slow
 * direct computations or results worked out by hand. Line collects the samples under a
 * one-dimensional window and Convolved weighs them, which serves the convolution, box and pyramid
 * tests; the rank filters sort the same line instead. The wavelet and pyramid tests also run
 * forward and inverse steps in sequence and expect the original back, so there the order of the
 * calls matters.
 */
#include <numeric>

#include "engine/kernels/expect.h"
#include "kernels/filter/bilateral_grid.h"
#include "kernels/filter/box.h"
#include "kernels/filter/convolution.h"
#include "kernels/filter/pyramid.h"
#include "kernels/filter/rank.h"
#include "kernels/filter/wavelet.h"
#include "support/kernel_levels.h"

namespace test {
namespace {

/// Longer than the runs into which kernels divide a row.
constexpr AreaSize kWide{5, 300};

// Returns 2 * radius + 1 samples, the topmost or leftmost first. Positions near the border reach
// up to radius samples into the margin.
template <typename T>
std::vector<double> Line(Samples<T>& src, int y, int x, int radius, bool vertical) {
  std::vector<double> line;
  for (int k = -radius; k <= radius; ++k) line.push_back(vertical ? src(y + k, x) : src(y, x + k));
  return line;
}

// Taps are given by distance from the centre, so radius + 1 of them serve a line of 2 * radius +
// 1. With three taps and five samples the indices run 2, 1, 0, 1, 2.
template <typename T>
double Convolved(const std::vector<double>& line, const std::vector<T>& taps) {
  double sum = 0;
  for (int k = 0; k < std::ssize(line); ++k) sum += line[k] * taps[std::abs(k + 1 - std::ssize(taps))];
  return sum;
}

TEST(ConvolutionKernels, MatchTheDirectSum) {
  const auto& k = gConvolutionKernels;
  auto levels = Random<int16_t>(1, 1, kWide), levelsOut = levels;
  auto floats = Random<float>(1, 1, kWide), floatsOut = floats;
  for (int radius = 0; radius <= 10; ++radius) {
    std::vector<int16_t> taps(radius + 1);
    // Fills from the outermost tap inwards: 700 at the edge and 700 + radius at the centre, all
    // different, so that a misplaced tap shows. At radius 10 they add up to 14800, below the 16384
    // that stands for 1, so the result cannot overflow.
    std::iota(taps.rbegin(), taps.rend(), 700);
    const std::vector<float> floatTaps(taps.begin(), taps.end());
    for (const bool vertical : {false, true}) {
      (vertical ? k.ConvolveColumnsSymmetric16 : k.ConvolveRowsSymmetric16)(levels, levelsOut, kWide, taps);
      EXPECT_TRUE(Holds(levelsOut, [&](int y, int x) {
        // The fixed-point sum has 14 fractional bits and is rounded with halves going up, also for
        // negative sums; the result must match exactly.
        return std::floor(Convolved(Line(levels, y, x, radius, vertical), taps) / 16384 + 0.5);
      }));
      (vertical ? k.ConvolveColumnsSymmetric32 : k.ConvolveRowsSymmetric32)(floats, floatsOut, kWide, floatTaps, {});
      EXPECT_TRUE(
          Holds(floatsOut, [&](int y, int x) { return Convolved(Line(floats, y, x, radius, vertical), taps); }, 0.01));
    }
  }
}

TEST(ConvolutionKernels, AMaskConfinesTheBlur) {
  const std::vector taps{0.5f, 0.25f};
  auto src = Random<float>(1, 1, kWide), old = Random<float>(1, 2, kWide), dst = old, mask = old;
  // Covers a row that is closed throughout, a value just under the 0.001 limit, a partial one, one
  // above 1 that counts as 1, and a negative one that counts as closed.
  mask.Set([](int y, int x) { return y == 0 ? 0 : std::array{0.0009, 0.25, 3.0, -1.0}[x & 3]; });
  const auto share = [&](int y, int x) { return mask(y, x) > 0.001 ? std::min<double>(mask(y, x), 1) : 0; };

  gConvolutionKernels.ConvolveColumnsSymmetric32(src, dst, kWide, taps, mask);
  // The column form blends by the mask: where it is closed the old result stays, and at 0.25 a
  // quarter of the blur comes in.
  EXPECT_TRUE(Holds(
      dst, [&](int y, int x) { return std::lerp(old(y, x), Convolved(Line(src, y, x, 1, true), taps), share(y, x)); },
      1e-6));
  gConvolutionKernels.ConvolveRowsSymmetric32(src, dst, kWide, taps, mask);
  // The row form uses the mask only as a switch: a share of 0.25 already gives the full blur, and
  // closed samples are copied from the source, replacing what the column pass left in dst.
  EXPECT_TRUE(Holds(
      dst, [&](int y, int x) { return share(y, x) > 0 ? Convolved(Line(src, y, x, 1, false), taps) : src(y, x); },
      1e-6));
}

TEST(ConvolutionKernels, EndPlanesRepeat) {
  auto src = Flat<float, 3>({1, 10, 100}), dst = src;
  gConvolutionKernels.ConvolvePlanesSymmetricClamped32(src, dst, kPatch, 3, std::vector{4.0f, 2.0f, 1.0f});
  // Planes beyond the ends repeat the end plane. For the first that is 4 * 1 + 2 * (1 + 10) + (1 +
  // 100) = 127, and for the middle one 4 * 10 + 2 * (1 + 100) + (1 + 100) = 343.
  EXPECT_TRUE(IsFlat(dst, {127, 343, 721}));
}

TEST(ConvolutionKernels, ThreeTapsRunFromTheFirstSampleToTheLast) {
  // A 3 by 3 block centred on 100, with 10 and 1000 beside it and 1 and 10000 above and below. As
  // powers of ten, they show in the digits which tap met which sample: the row gives 10 + 200 +
  // 3000 = 3210. With 0.25 at the sides the centre keeps 0.5, so the row gives 302.5.
  const float block[] = {0, 1, 0, 10, 100, 1000, 0, 10000, 0};
  std::array<float, 4> out;
  gConvolutionKernels.ThreeTapRow32(block + 4, &out[0], 1, {1, 2, 3});
  gConvolutionKernels.ThreeTapColumn32({block + 4, 3}, &out[1], 1, {1, 2, 3});
  gConvolutionKernels.Smooth3Row32(block + 4, &out[2], 1, 0.25f);
  gConvolutionKernels.Smooth3Column32({block + 4, 3}, &out[3], 1, 0.25f);
  EXPECT_THAT(out, testing::ElementsAre(3210, 30201, 302.5, 2550.25));
}

TEST(BoxKernels, MatchTheDirectSum) {
  const auto& k = gBoxKernels;
  auto levels = Random<int16_t>(1, 1, kWide), levelsOut = levels;
  auto floats = Random<float>(3, 1, kWide), floatsOut = floats;
  for (const int radius : {0, 1, 7}) {
    for (const bool vertical : {false, true}) {
      const auto sum = [&](auto& src, int y, int x) {
        return Convolved(Line(src, y, x, radius, vertical), std::vector(radius + 1, 1));
      };
      (vertical ? k.BoxMeanColumns16 : k.BoxMeanRows16)(levels, levelsOut, kWide, radius);
      // The 16-bit mean multiplies by a rounded reciprocal. At radius 7 that is 1092 / 16384,
      // slightly under 1/15, so even a flat area may come out a little darker than it was.
      const double weight = std::round(16384.0 / (2 * radius + 1)) / 16384;
      EXPECT_TRUE(Holds(levelsOut, [&](int y, int x) { return std::floor(sum(levels, y, x) * weight + 0.5); }));
      (vertical ? k.BoxSumColumns3Planes32 : k.BoxSumRows3Planes32)(floats, floatsOut, kWide, radius);
      // No tolerance here: the three-plane sums must equal the double sum rounded once to float,
      // so error must not build up along a running sum.
      EXPECT_TRUE(Holds(floatsOut, [&](int y, int x) { return static_cast<float>(sum(floats, y, x)); }));
      // The column form takes a scale, here 2, which the expectation applies as well.
      vertical ? k.BoxSumColumnsScaled32(floats, floatsOut, kWide, radius, 2)
               : k.BoxSumRows32(floats, floatsOut, kWide, radius);
      EXPECT_TRUE(Holds(floatsOut, [&](int y, int x) { return sum(floats, y, x) * (vertical ? 2 : 1); }, 1e-4));
    }
  }
}

TEST(RankKernels, FiltersMatchASort) {
  const auto& k = gRankKernels;
  auto src = Random<int16_t>(1, 1, {2, 270}), dst = src;
  // A flat stretch at the largest sample value makes the filters deal with ties and with INT16_MAX
  // as ordinary data.
  Visit({2, 40}, [&](int y, int x) { src(y, x) = INT16_MAX; });
  for (int radius = 0; radius <= 15; ++radius) {
    const struct {
      decltype(k.MinFilterRows16) fKernel;
      bool fVertical;
      // Index into the sorted window of 2 * radius + 1 samples: 0 is the minimum, radius the
      // median and 2 * radius the maximum.
      int fRank;
    } filters[] = {{k.MinFilterRows16, false, 0},          {k.MinFilterColumns16, true, 0},
                   {k.MedianFilterRows16, false, radius},  {k.MedianFilterColumns16, true, radius},
                   {k.MaxFilterRows16, false, 2 * radius}, {k.MaxFilterColumns16, true, 2 * radius}};
    for (const auto& filter : filters) {
      filter.fKernel(src, dst, src.Size(), radius);
      EXPECT_TRUE(Holds(dst,
                        [&](int y, int x) {
                          auto line = Line(src, y, x, radius, filter.fVertical);
                          std::sort(line.begin(), line.end());
                          return line[filter.fRank];
                        }))
          << "radius " << radius << ", rank " << filter.fRank;
    }
  }
}

TEST(RankKernels, ClipMatchesASort) {
  auto src = Random<int16_t>(1, 1, {1, 500}), dst = src;
  Samples<float> floats(src.Size()), floatsOut(src.Size());
  floats.Set([&](int y, int x) { return src(y, x); });
  for (const int rank : {1, 128, 256, 300, 512, 767, 768, 1000, 1024}) {
    // The rank counts in 256ths of a place in the sorted window. For 300 the lower bound lies
    // 44/256 of the way from the second smallest to the third, and the upper bound mirrors it from
    // the other end. At 1024 both bounds meet at the median.
    const auto clipped = [&](int, int x) {
      std::vector<double> s;
      Visit({3, 3}, [&](int i, int j) { s.push_back(src(i - 1, x + j - 1)); });
      std::sort(s.begin(), s.end());
      const int whole = rank / 256;
      const double part = rank % 256 / 256.0;
      return std::clamp<double>(src(0, x), std::lerp(s[whole], s[whole + 1], part),
                                std::lerp(s[8 - whole], s[7 - whole], part));
    };
    gRankKernels.RankClip3x3Row16(src.Window<3>(), &dst(0, 0), 500, rank);
    EXPECT_TRUE(Holds(dst, [&](int y, int x) { return std::floor(clipped(y, x) + 0.5); })) << rank;
    gRankKernels.RankClip3x3Row32(floats.Window<3>(), &floatsOut(0, 0), 500, rank);
    EXPECT_TRUE(Holds(floatsOut, clipped, 0.01)) << rank;
  }
  Samples<int16_t> untouched(src.Size());
  // Ranks outside 1..1024 must write nothing. Past 1024 the two bounds would cross at the median.
  for (const int rank : {0, 1025}) gRankKernels.RankClip3x3Row16(src.Window<3>(), &untouched(0, 0), 500, rank);
  EXPECT_TRUE(IsFlat(untouched, {0}));
}

TEST(RankKernels, SmallMediansAndTheChangeLimit) {
  EXPECT_EQ(Median9_16({9, 65535, 2, 40000, 7, 3, 50000, 1, 60000}), 9);
  // The median of six is the mean of the middle two, rounded up: 3.5 gives 4. The next case needs
  // more than 16 bits for the sum 0 + 65535 + 1.
  EXPECT_EQ(Median6_16({6, 1, 4, 2, 5, 3}), 4);
  EXPECT_EQ(Median6_16({0, 65535, 0, 65535, 0, 65535}), 32768);

  const int16_t unfiltered[] = {0, 0, 32767, -32768};
  std::array<int16_t, 4> filtered{5, -500, -32768, 32767};
  gRankKernels.LimitChange16({unfiltered}, {filtered.data()}, {1, 4}, 100);
  // The filtered value may differ from the unfiltered one by at most 100. The last two differ by
  // 65535, which does not fit in int16_t, so a difference taken in 16 bits would wrap.
  EXPECT_THAT(filtered, testing::ElementsAre(5, -100, 32667, -32668));
}

TEST(WaveletKernels, ARampLeavesDetailOnlyAtItsEnd) {
  const std::array<float, 9> ramp{0, 1, 2, 3, 4, 5, 6, 7, 99};
  // Smooth values come first, then detail. An odd sample less the mean of its even neighbours is 0
  // along the ramp, but the last one, 7, has only 6 to lean on and leaves 1; a quarter of that
  // turns 6 into 6.25. The unpaired ninth sample passes through.
  const auto expected = testing::ElementsAre(0, 2, 4, 6.25, 0, 0, 0, 1, 99);
  std::array<float, 9> line = ramp, scratch;
  gWaveletKernels.WaveletForwardRows32({line.data()}, {1, 9}, scratch);
  EXPECT_THAT(line, expected);
  line = ramp;
  gWaveletKernels.WaveletForwardColumns32({line.data(), 1}, {9, 1});
  EXPECT_THAT(line, expected);
}

TEST(WaveletKernels, TheInverseUndoesThem) {
  for (const AreaSize size : {AreaSize{1, 1}, {2, 2}, {7, 300}, {30, 13}, {64, 6}}) {
    auto original = Samples<float>(size).Randomize(-0.2, 1.2), plane = original;
    std::vector<float> scratch(size.fCols);
    gWaveletKernels.WaveletForwardRows32(plane, size, scratch);
    gWaveletKernels.WaveletForwardColumns32(plane, size);
    // The inverse runs in the opposite order, columns before rows. The copy taken after this step
    // lets the last one be tried both with and without the clamp on the same bands.
    gWaveletKernels.WaveletInverseColumns32(plane, size);
    auto clamped = plane;
    gWaveletKernels.WaveletInverseRows32(plane, size, scratch, false);
    EXPECT_TRUE(Holds(plane, [&](int y, int x) { return original(y, x); }, 1e-6));
    gWaveletKernels.WaveletInverseRows32(clamped, size, scratch, true);
    // With an odd width the last column has no partner and is left out of the comparison, so 13
    // columns are checked as 12.
    EXPECT_TRUE(Holds(clamped[0], {size.fRows, size.fCols & ~1u},
                      [&](int y, int x) { return std::clamp(plane(y, x), 0.0f, 1.0f); }));
  }
  // The pin sends what is not a number to 1.
  std::array<float, 2> bands{kNaN, 0}, scratch;
  gWaveletKernels.WaveletInverseRows32({bands.data()}, {1, 2}, scratch, true);
  EXPECT_THAT(bands, testing::ElementsAre(1, 1));
}

/// The pyramid filter, by distance.
double PyramidTap(int distance) { return std::abs(distance) > 2 ? 0 : std::array{0.4, 0.25, 0.05}[std::abs(distance)]; }

template <typename T>
double Expanded(Samples<T>& coarse, int y, int x) {
  double sum = 0;
  Visit({3, 3}, [&](int i, int j) {
    const int row = y / 2 + i - 1, col = x / 2 + j - 1;
    sum += 4 * PyramidTap(y - 2 * row) * PyramidTap(x - 2 * col) * coarse(row, col);
  });
  return sum;
}

template <typename T>
void CheckPyramid(auto reduce, auto expand, auto detail, double tolerance) {
  constexpr AreaSize kFine{9, 71};
  auto fine = Random<T>(1, 1, kFine), coarse = Random<T>(1, 2, kFine), out = fine;
  reduce(fine, out, kFine);
  // The result has half the rows and columns, rounded up: 9 by 71 gives 5 by 36. Only the vertical
  // filter is applied, while every second column is simply taken.
  EXPECT_TRUE(Holds(
      out[0], {5, 36},
      [&](int y, int x) { return Convolved(Line(fine, 2 * y, 2 * x, 2, true), std::vector{0.4, 0.25, 0.05}); },
      tolerance));
  expand(coarse, out, kFine);
  // The expansion is checked from row and column 2 on, short of the last row and column; the
  // detail below is checked over the whole area.
  EXPECT_TRUE(Holds(out[0].At(2, 2), {6, 68}, [&](int y, int x) { return Expanded(coarse, y + 2, x + 2); }, tolerance));
  detail(fine, coarse, out, kFine);
  // Detail is stored halved, so that the difference of two 16-bit levels fits in one sample.
  EXPECT_TRUE(Holds(out, [&](int y, int x) { return (fine(y, x) - Expanded(coarse, y, x)) / 2; }, tolerance));
}

TEST(PyramidKernels, MatchTheFilter) {
  const auto& k = gPyramidKernels;
  CheckPyramid<int16_t>(k.PyramidReduceColumns16, k.PyramidExpand16, k.PyramidDetail16, 8);
  CheckPyramid<float>(k.PyramidReduceColumns32, k.PyramidExpand32, k.PyramidDetail32, 2e-4);
}

// Half of white less black rounds up to 32768, which the samples cannot hold.
TEST(PyramidKernels, DetailOfWhiteOverBlackIsTheLargestSample) {
  Samples<int16_t> fine({4, 40}, 1, 32767), coarse({2, 20}, 1, -32768), detail(fine.Size());
  ForEachKernelLevel([&](bool useVector) {
    gPyramidKernels.PyramidDetail16(fine, coarse, detail, fine.Size());
    EXPECT_TRUE(IsFlat(detail, {32767})) << useVector;
  });
}

TEST(PyramidKernels, ReconstructionRestoresTheFineLevel) {
  constexpr AreaSize kFine{12, 40};
  // The pyramid filter 0.4, 0.25, 0.05 in 16384ths, rounded so that the full filter still adds up
  // to exactly 16384.
  constexpr std::array<int16_t, 3> kTaps{6554, 4096, 819};
  auto fine = Random<int16_t>(1, 1, kFine), coarse = Random<int16_t>(1, 2, kFine), detail = fine, work = fine,
       rows = fine;
  gPyramidKernels.PyramidDetail16(fine, coarse, detail, kFine);
  // Starts two samples outside the area, one coarse sample, because the filter reaches two
  // further: the row pass needs columns -2 to 41, and the column pass needs rows -2 to 13 of its
  // output.
  gPyramidKernels.ZeroInsertUpsample16(coarse[0].At(-1, -1), work[0].At(-2, -2), {16, 44});
  gConvolutionKernels.ConvolveRowsSymmetric16(work[0].At(-2, 0), rows[0].At(-2, 0), {16, 40}, kTaps);
  gConvolutionKernels.ConvolveColumnsSymmetric16(rows, work, kFine, kTaps);
  // The work plane now holds the upsampled coarse level, so adding the detail back must give the
  // fine level, up to the rounding of the passes.
  gPyramidKernels.PyramidReconstruct16(detail, work, rows, kFine);
  EXPECT_TRUE(Holds(rows, [&](int y, int x) { return fine(y, x); }, 12));
  gPyramidKernels.PyramidDetailFromUpsampled16(fine, work, rows, kFine);
  EXPECT_TRUE(Holds(rows, [&](int y, int x) { return detail(y, x); }, 6));
}

TEST(BilateralGridKernels, KeepAnEdgeAndAllTheWeight) {
  constexpr uint32_t kBins = 8;
  // Planes 0 to 7 hold the sums of values for the bins and planes 8 to 15 their weights.
  Samples<float> image({18, 19}), out({10, 9}), grid({5, 5}, 2 * kBins);
  image.Set([](int, int x) { return x < 7 ? 0.1 : 1.0; });
  gBilateralGridKernels.BilateralGridSplat32(image, image.Size(),
                                             {grid.From(0).At(1, 1), grid.From(kBins).At(1, 1), 2, kBins});
  // The weights make up the second half of the storage. Nodes are 4 pixels apart, so an image of
  // 18 by 19 has 16 by 16 pixels in whole cells, and each of those must add a total weight of 1.
  EXPECT_NEAR(std::accumulate(grid.All().begin() + grid.All().size() / 2, grid.All().end(), 0.0), 16 * 16, 1e-3);
  // The corner node collects (1 + 3/4 + 1/2 + 1/4)^2, and 0.1 lies 0.7 of the way to the second bin.
  EXPECT_NEAR(grid(0, 0, kBins + 1), 6.25 * 0.7, 1e-4);

  gBilateralGridKernels.BilateralGridSlice32(image[0].At(1, 3), out, out.Size(), 1, 3,
                                             {grid.From(0), grid.From(kBins), 2, kBins});
  // The edge survives because 0.1 spreads over the first two bins and 1.0 falls into the last, so
  // the two sides share no bin.
  EXPECT_TRUE(Holds(out, [&](int y, int x) { return image(y + 1, x + 3); }, 1e-6));
}

// Values outside 0..1 go to the end bins, and a pixel whose nodes hold no weight keeps its guide value.
TEST(BilateralGridKernels, KeepValuesInsideTheBinsAndGuideWhereNothingWeighs) {
  constexpr uint32_t kBins = 4;
  for (const float value : {-1.0f, 2.0f, kNaN, INFINITY}) {
    Samples<float> image({16, 16}, 1, value), grid({5, 5}, 2 * kBins);
    gBilateralGridKernels.BilateralGridSplat32(image, image.Size(),
                                               {grid.From(0).At(1, 1), grid.From(kBins).At(1, 1), 2, kBins});
    std::array<double, kBins> weights{};
    for (uint32_t bin = 0; bin < kBins; ++bin)
      Visit({5, 5}, [&](int y, int x) { weights[bin] += grid(y, x, kBins + bin); });
    EXPECT_NEAR(std::accumulate(weights.begin(), weights.end(), 0.0), 16 * 16, 1e-3) << value;
    // For NaN only the total weight is checked, not which bin receives it.
    if (!std::isnan(value)) {
      EXPECT_NEAR(weights[value < 0 ? 0 : kBins - 1], 16 * 16, 1e-3) << value;
    }
  }
  Samples<float> empty({4, 12}, 2 * kBins), out({4, 4});
  auto guide = Random<float>(1, 1, {4, 4});
  gBilateralGridKernels.BilateralGridSlice32(guide, out, out.Size(), 0, 0,
                                             {empty.From(0), empty.From(kBins), 2, kBins});
  EXPECT_TRUE(Holds(out, [&](int y, int x) { return guide(y, x); }));
}

TEST(BilateralGridKernels, SliceIsTrilinear) {
  Samples<float> values({4, 12}, 3), weights({4, 12}, 3, 2);
  // Linear in row, column and bin. All weights are 2, so a result that was not divided by its
  // weight would come out doubled.
  for (int bin = 0; bin < 3; ++bin) values.Set([=](int y, int x) { return 8 * y + 16 * x + bin; }, bin);
  auto guide = Random<float>(), out = guide;
  gBilateralGridKernels.BilateralGridSlice32(guide, out, kPatch, 1, 2, {values, weights, 2, 3});
  // Halved by the weight, a node contributes 4 per row and 8 per column, and nodes are 4 pixels
  // apart, which gives 1 and 2 per pixel from the origin (1, 2). The bin is guide * 2, so its half
  // gives the guide back.
  EXPECT_TRUE(Holds(out, [&](int y, int x) { return (y + 1) + 2 * (x + 2) + guide(y, x); }, 1e-4));
}

}  // namespace
}  // namespace test
