/*
 * Checks the 16-bit and float forms of the blending, smoothing, edge, sharpening and local
 * contrast kernels against the same arithmetic written out plainly in double precision. A test
 * typically fills small planes, runs a kernel on them and hands Holds, HoldsPixels or IsFlat a
 * function that recomputes the expected value at a position. Linear, Stored, Encoded and Decoded
 * carry values between signed 16-bit samples, the 0..1 scale and a root-shaped scale on which many
 * of the formulas work. Windows at the border read samples outside the area, so the planes are
 * filled there too.
 */
#include <cstring>
#include <tuple>

#include "engine/kernels/expect.h"
#include "kernels/detail/blend.h"
#include "kernels/detail/edges.h"
#include "kernels/detail/local_contrast.h"
#include "kernels/detail/sharpen.h"
#include "kernels/detail/smooth.h"
#include "support/kernel_levels.h"

namespace test {
namespace {

using std::pow;

// Takes -32768 to 0 and 32767 to 1, so a signed 0 lies just above one half.
double Linear(int sample) { return (sample + 32768) / 65535.0; }
// The inverse of Linear, left unrounded: the tolerance of a check, such as 0.6, has to cover the
// rounding that the kernel does. The clamp makes an expectation beyond black or white saturate at
// -32768 or 32767.
double Stored(double value) { return std::clamp(value, 0.0, 1.0) * 65535 - 32768; }
// The 1/256 under the root limits the slope near black, and 0.0625, the root of 1/256, brings
// black back to 0. White gives (1.0019512 - 0.0625) * 1.0644512 = 1.
double Encoded(int sample) { return (std::sqrt(Linear(sample) + 1 / 256.0) - 0.0625) * 1.0644512; }
// Undoes Encoded, as 0.9394512 is the reciprocal of 1.0644512. Clamping comes first, so a
// sharpened value beyond the range decodes to exact black or white.
double Decoded(double value) { return pow(0.9394512 * std::clamp(value, 0.0, 1.0) + 0.0625, 2) - 1 / 256.0; }
// The distance is a squared difference times a negative coefficient, so the weight falls from 1 at
// 0 to nothing at -5. Without the max, larger distances would give negative weights, since the
// cube keeps the sign.
double RangeWeight(double distance) { return pow(std::max(1 + 0.2 * distance, 0.0), 3); }

/// Planes that lie close together, as an image and its blurs do.
Samples<int16_t> Related(uint32_t planes) {
  // The two ranges add up to at most 32000 either way, so the sums below fit in int16_t.
  auto base = Samples<int16_t>(kPatch).Randomize(-29000, 29000);
  auto related = Samples<int16_t>(kPatch, planes).Randomize(-3000, 3000, 2);
  // Reading the plane while it is being written works because a sample depends only on its own old
  // value and on the base.
  for (uint32_t k = 0; k < planes; ++k) related.Set([&](int y, int x) { return base(y, x) + related(y, x, k); }, k);
  return related;
}

TEST(BlendKernels, BothFormsKeepTheSameFractions) {
  const auto& k = gBlendKernels;
  Samples<int16_t> base(kPatch, 1, -8000), codes(kPatch), control(kPatch);
  Samples<float> floatBase(kPatch, 1, -8000), floatControl(kPatch);
  // Base is -8000 and plane 8000 throughout, so fraction 0 must give the base, 1 must keep the
  // plane, and 0.25 gives 16000 * 0.25 - 8000 = -4000. The planes are made afresh for each pair of
  // kernels because these blend in place. There is no tolerance.
  const auto check = [&](auto fixed, auto floating, const ValueAt& fraction) {
    Samples<int16_t> plane(kPatch, 1, 8000);
    Samples<float> floatPlane(kPatch, 1, 8000);
    fixed(plane);
    floating(floatPlane);
    const auto expected = [&](int y, int x) { return 16000 * fraction(y, x) - 8000; };
    EXPECT_TRUE(Holds(plane, expected));
    EXPECT_TRUE(Holds(floatPlane, expected));
  };
  check([&](auto& p) { k.BlendFraction16(base, p, kPatch, 0.25f); },
        [&](auto& p) { k.BlendFraction32(floatBase, p, kPatch, 0.25f); }, [](int, int) { return 0.25; });
  // Codes run from -1 to 6, past both ends of the graded ones. At x = 0 the code is -1 and the
  // plane is kept whole, as with 5 and 6; code 2, at x = 3, takes 2/8 of the plane.
  codes.Set([](int, int x) { return (x & 7) - 1; });
  check([&](auto& p) { k.BlendByCode16(base, codes, p, kPatch); },
        [&](auto& p) { k.BlendByCode32(floatBase, codes, p, kPatch); },
        [](int, int x) { return std::array{8, 0, 1, 2, 4, 7, 8, 8}[x & 7] / 8.0; });
  // The control cycles through -1, 0 and 1, which stand for fractions 0, 0.25 (the amount passed
  // in) and 1.
  floatControl.Set([](int, int x) { return x % 3 - 1; });
  k.EncodeRolloffMask16(floatControl, control, kPatch);
  EXPECT_THAT((std::array{control(0, 0), control(0, 1), control(0, 2)}), testing::ElementsAre(-16384, 0, 16383));
  // Set by hand instead of taken from the encoder, whose top is 16383: with 16384 the fraction is
  // exactly 1, and the check allows no deviation from the plane.
  control.Set([](int, int x) { return (x % 3 - 1) * 16384; });
  check([&](auto& p) { k.BlendByControl16(base, control, p, kPatch, 0.25f); },
        [&](auto& p) { k.BlendByControl32(floatBase, floatControl, p, kPatch, 0.25f); },
        [](int, int x) { return std::array{0.0, 0.25, 1.0}[x % 3]; });
}

// Code 0 gives the base even where the plane is not finite, and code 3 the rounded mean of the two, at either level.
// The row is wide enough for the vector loop.
TEST(BlendKernels, CodedFloatsTakeTheBaseAndTheMeanExactly) {
  struct Case {
    int16_t code;
    float base, plane, blended;
  };
  // Code 9 has no fraction of its own and must leave the plane as it is, here not a number. With
  // code 0, computing base + 0 * (plane - base) would turn an infinite plane into NaN, so the base
  // has to be selected.
  const Case cases[] = {{0, 0.25f, INFINITY, 0.25f},
                        {0, 0.25f, -INFINITY, 0.25f},
                        {0, 0.25f, kNaN, 0.25f},
                        {3, 0.1f, 0.7f, 0x1.99999ap-2f},
                        {9, 0.1f, kNaN, kNaN}};
  const AreaSize size{1, 40};
  Samples<float> base(size), plane(size), expected(size);
  Samples<int16_t> codes(size);
  for (int x = 0; x < int(size.fCols); ++x) {
    // Five cases over 40 columns put each case at every position modulo 8, so a vector of up to
    // eight floats meets each one in each of its lanes.
    const Case& c = cases[x % std::size(cases)];
    std::tie(codes(0, x), base(0, x), plane(0, x), expected(0, x)) = std::tuple(c.code, c.base, c.plane, c.blended);
  }
  ForEachKernelLevel([&](bool useVector) {
    // A fresh copy for each level, since the kernel writes its result over the plane.
    Samples<float> blended = plane;
    gBlendKernels.BlendByCode32(base, codes, blended, size);
    // The bytes are compared because NaN is unequal to itself; this also asks for the very same
    // NaN and for the last bit of the mean.
    EXPECT_EQ(0, std::memcmp(blended.All().data(), expected.All().data(), expected.All().size() * sizeof(float)))
        << (useVector ? "with" : "without") << " the vector forms";
  });
}

TEST(SmoothKernels, LineFiltersMatchTheDirectSum) {
  const auto& k = gSmoothKernels;
  // Radius 3, and one negative coefficient per plane that scales its squared difference before
  // RangeWeight.
  const RangeSmoothParams params{3, {-5, -10, -15}};
  auto src = Random<float>(3, 1, {3, 270}), dst = src;
  // `weight(distance, scaled squares, plane)` over the given lines.
  const auto matches = [&](std::vector<std::array<int, 2>> lines, auto weight) {
    return HoldsPixels(
        dst,
        [&](int y, int x) {
          std::array<double, 2> sums{}, totals{};
          for (const auto [dy, dx] : lines) {
            Visit({7, 2}, [&](int i, int plane) {
              const Color other = src.Pixel(y + (i - 3) * dy, x + (i - 3) * dx);
              std::array<double, 3> squares;
              for (int c = 0; c < 3; ++c) squares[c] = params.fCoefficients[c] * pow(other[c] - src(y, x, c), 2);
              totals[plane] += weight(i - 3, squares, plane + 1);
              sums[plane] += weight(i - 3, squares, plane + 1) * other[plane + 1];
            });
          }
          return std::array{sums[0] / totals[0], sums[1] / totals[1]};
        },
        1e-5);
  };
  for (const int vertical : {0, 1}) {
    (vertical ? k.GuidedBilateralColumns32 : k.GuidedBilateralRows32)(src, dst, src.Size(), params, -0.7f);
    // Besides the distance, only the guide plane and the plane being filtered count. At d = 3 the
    // distance weight is 1 - 0.2 * 6.3, below zero, so the outermost samples drop out; at d = 2
    // its base is still 0.44.
    EXPECT_TRUE(matches({{vertical, !vertical}}, [](int d, auto s, int plane) {
      return RangeWeight(-0.7 * d * d) * RangeWeight(s[0]) * RangeWeight(s[plane]);
    }));
    (vertical ? k.RangeWeightedSmoothColumns32 : k.RangeWeightedSmoothRows32)(src, dst, src.Size(), params,
                                                                              {0.1f, 0.4f});
    // One weight serves both planes, from the sum of the three squares. Its factor grows from 0.46
    // at distance 1 to 0.94 at distance 3, so the same difference costs more further away.
    EXPECT_TRUE(matches({{vertical, !vertical}},
                        [](int d, auto s, int) { return RangeWeight((s[0] + s[1] + s[2]) * (0.4 + 0.06 * d * d)); }));
  }
  // The centre lies on all four lines and is counted once for each, so it carries weight 4 against
  // at most 1 for any other sample.
  k.StarRangeSmooth32(src, dst, src.Size(), params);
  EXPECT_TRUE(
      matches({{0, 1}, {1, 0}, {1, 1}, {1, -1}}, [](int, auto s, int) { return RangeWeight(s[0] + s[1] + s[2]); }));
}

TEST(SmoothKernels, BiweightsIgnoreDistantValuesAndKeepSlopes) {
  const auto& k = gSmoothKernels;
  Samples<float> src({1, 37}, 3), dst({1, 37}, 2);
  // Guide values are 0 in the row itself, 0.25 above and 0.75 below; plane 1 holds 0, -1 and 0.1
  // in the same rows. Scaled by 2, the row above is at distance 0.5 and the one below at 1.5, out
  // of reach.
  src.Set([](int y, int) { return y == 0  ? 0
                                  : y < 0 ? 0.25
                                          : 0.75; }, 0)
      .Set([](int y, int) { return y > 0 ? 0.1 : y; }, 1);
  // The three samples above weigh (1 - 0.5 * 0.5)^3 = 0.75^3 each, against 3 for the row itself.
  const double weight = 3 * pow(0.75, 3);
  k.BiweightSmooth32(src, &dst(0, 0), 37, {2, 0.5f});
  // The weighted mean is 0.25 * weight / (3 + weight), about 0.074, and the strength 0.5 goes half
  // of the way there from 0.
  EXPECT_TRUE(IsFlat(dst, {0.125 * weight / (3 + weight)}, 1e-6));
  // With 0 as the second scale the chroma difference of 1 costs nothing, so the guide alone
  // decides: the row above pulls plane 1 toward -1 and the row below stays out.
  k.GuidedBiweightChroma32(src, dst.Rows<2>(), 37, {2, 0, 1});
  EXPECT_TRUE(IsFlat(dst, {-weight / (3 + weight), 0}, 1e-6));

  const auto ramp = [](int y, int x) { return 0.2 + 0.03 * y + 0.01 * x; };
  src.Set(ramp)(0, 20) += 0.09f;
  // Scale 0 gives all nine samples equal weight. The ramp must come through unchanged, while the
  // bump of 0.09 spreads as 0.09 / 9 = 0.01 over the three columns that see it.
  k.PlaneFitRangeFilter32(src, &dst(0, 0), 37, {0, 1});
  EXPECT_TRUE(Holds(dst, [&](int y, int x) { return ramp(y, x) + (std::abs(x - 20) <= 1) * 0.01; }, 1e-6));
  // In the mosaic form the neighbours are two samples apart, so the bump at 20 shows up at 18, 20
  // and 22 and not at 19 or 21.
  k.PlaneFitRangeFilterMosaic32(src, &dst(0, 0), 37, {0, 1}, true);
  EXPECT_TRUE(Holds(dst, [&](int y, int x) { return ramp(y, x) + (x == 18 || x == 20 || x == 22) * 0.01; }, 1e-6));
}

TEST(SmoothKernels, BiweightsLeaveOutNeighboursThatAreNotNumbers) {
  const auto& k = gSmoothKernels;
  Samples<float> src({1, 37}, 3), dst({1, 37}, 2);
  for (uint32_t plane = 0; plane < 3; ++plane) src.Set([](int, int) { return 0.5; }, plane);
  for (uint32_t plane = 0; plane < 3; ++plane) {
    src(0, 10, plane) = kNaN;
    src(0, 25, plane) = INFINITY;
  }
  // The bad columns themselves are left out. Their neighbours have to be exactly 0.5, since one
  // bad sample let into a sum would spoil the whole mean.
  const auto flatBesideThem = [&](const char* kernel) {
    for (int x = 0; x < 37; ++x) {
      if (x == 10 || x == 25) continue;
      for (size_t plane = 0; plane < 2; ++plane) EXPECT_EQ(dst(0, x, plane), 0.5f) << kernel << " at " << x;
    }
  };
  k.BiweightSmooth32(src, &dst(0, 0), 37, {2, 1});
  // Written to plane 1 so that one call of the check covers both single-plane kernels.
  k.PlaneFitRangeFilter32(src, &dst(0, 0, 1), 37, {2, 1});
  flatBesideThem("BiweightSmooth32 and PlaneFitRangeFilter32");
  k.GuidedBiweightChroma32(src, dst.Rows<2>(), 37, {2, 2, 2});
  flatBesideThem("GuidedBiweightChroma32");
  k.GuidedBilateralRows32(src, dst, dst.Size(), {2, {-20, -30, -40}}, -0.3f);
  flatBesideThem("GuidedBilateralRows32");
  // The mosaic's results are pinned to 0..1, and one that is not a number to 1.
  ForEachKernelLevel([&](bool useVector) {
    k.PlaneFitRangeFilterMosaic32(src, &dst(0, 0), 37, {2, 1}, true);
    EXPECT_EQ(dst(0, 10), 1.0f) << useVector;
  });

  // Where a neighbour that is not a number gives no weight the rule is to take it in, but an infinite one has none.
  for (uint32_t plane = 0; plane < 3; ++plane) src(0, 10, plane) = 0.5f;
  k.RangeWeightedSmoothRows32(src, dst, dst.Size(), {2, {-20, -30, -40}}, {0.1f, 0.5f});
  flatBesideThem("RangeWeightedSmoothRows32");
  k.StarRangeSmooth32(src, dst, dst.Size(), {2, {-20, -30, -40}});
  for (int x = 0; x < 37; ++x) {
    if (x != 25) {
      EXPECT_NEAR(dst(0, x), 0.5f, 1e-5) << "StarRangeSmooth32 at " << x;
    }
  }
}

/// How many samples at the given distance along rows or columns satisfy the test.
int CountOnRing(Samples<int16_t>& plane, int y, int x, int distance, auto test) {
  int count = 0;
  Visit({9, 9}, [&](int i, int j) {
    count += std::max(std::abs(i - 4), std::abs(j - 4)) == distance && test(plane(y + i - 4, x + j - 4));
  });
  return count;
}

TEST(EdgeKernels, CodesMarkWhatSeesASpike) {
  Samples<int16_t> src({9, 37}, 1, -32768), codes(src.Size()), floatCodes(src.Size());
  Samples<float> floats(src.Size());
  src(4, 10) = 32767;
  // A step of 768 above black, equal to the first limit passed below and one more than the second.
  // It must give code 3, while the full spike at column 10 gives 4.
  src(4, 25) = -32000;
  floats.Set([&](int y, int x) { return src(y, x); });
  gEdgeKernels.EdgeCodes16(src, codes, src.Size(), 768, 767);
  gEdgeKernels.EdgeCodes32(floats, floatCodes, src.Size(), 768, 767);
  const auto expected = [](int y, int x) {
    const auto sees = [=](int col) {
      // A sample looks at itself, at offsets of two rows and two columns (8) and at three along a
      // row or column (9). The spikes are 15 columns apart, so no sample sees both.
      const int squared = (y - 4) * (y - 4) + (x - col) * (x - col);
      return squared == 0 || squared == 8 || squared == 9;
    };
    return sees(10) ? 4 : sees(25) ? 3 : 0;
  };
  EXPECT_TRUE(Holds(codes, expected));
  EXPECT_TRUE(Holds(floatCodes, expected));
}

TEST(EdgeKernels, CodeFiltersMatchACount) {
  auto codes = Samples<int16_t>({20, 37}).Randomize(0, 4), chance = Samples<int16_t>({20, 37}).Randomize(0, 60, 2),
       dst = codes;
  // A code survives with a chance that grows with the column, from none at x = 0 to more than half
  // at the right, so the filters meet both empty and crowded rings.
  codes.Set([&](int y, int x) { return chance(y, x) < x ? codes(y, x) : 0; });
  const auto above = [&](int y, int x, int distance, int code) {
    return CountOnRing(codes, y, x, distance, [=](int c) { return c > code; });
  };
  gEdgeKernels.CleanEdgeMask16(codes, dst, dst.Size());
  // A code needs at least two coded samples among its eight neighbours to survive, and an empty
  // sample with four or more is filled with 3.
  EXPECT_TRUE(Holds(dst, [&](int y, int x) {
    return codes(y, x) ? codes(y, x) * (above(y, x, 1, 0) > 1) : 3 * (above(y, x, 1, 0) > 3);
  }));
  gEdgeKernels.RingClearance16(codes, dst, dst.Size());
  // Names the nearest empty ring from 2 outwards, or 1 if rings 2 to 4 are all occupied. Ring 1
  // does not count.
  EXPECT_TRUE(Holds(dst, [&](int y, int x) {
    return !above(y, x, 2, 0) ? 2 : !above(y, x, 3, 0) ? 3 : !above(y, x, 4, 0) ? 4 : 1;
  }));
  gEdgeKernels.GrowEdgeCodes16(codes, dst, dst.Size(), 4);
  EXPECT_TRUE(Holds(dst, [&](int y, int x) { return !codes(y, x) && above(y, x, 1, 3) ? 3 : codes(y, x); }));
  // The filler 9 is no code, so it shows which samples the kernel left alone.
  dst = Samples<int16_t>(dst.Size(), 1, 9);
  gEdgeKernels.ClearNearEdgeCodes16(codes, dst, dst.Size());
  // The reach grows with the code: 2 clears its direct neighbours, 3 also ring 2, and 4 also ring
  // 3. A code of 1 clears nothing.
  EXPECT_TRUE(Holds(dst, [&](int y, int x) {
    return codes(y, x) > 1 || above(y, x, 1, 1) || above(y, x, 2, 2) || above(y, x, 3, 3) ? 0 : 9;
  }));
  gEdgeKernels.ModeFilterDirections16(codes, dst, dst.Size());
  EXPECT_TRUE(Holds(dst, [&](int y, int x) {
    const auto votes = [&](int label) { return CountOnRing(codes, y, x, 1, [=](int c) { return c == label; }); };
    // Zeros win only when all eight neighbours are zero; otherwise they have no say, and seven
    // zeros with a single 2 elect 2. Labels are tried upwards and must have strictly more votes,
    // so a tie goes to the lower one.
    int winner = votes(0) == 8 ? 0 : 1;
    for (int label = 2; winner && label <= 4; ++label) winner = votes(label) > votes(winner) ? label : winner;
    // An empty sample stays empty, and a label that ties with the winner stays too. A label with
    // only zeros around it has 0 votes against 8 and is erased.
    return codes(y, x) && votes(codes(y, x)) < votes(winner) ? winner : codes(y, x);
  }));
}

TEST(EdgeKernels, EachLineIsFoundAndSmoothedAlong) {
  // The far end of each label's line, as (column, row); the samples on the way lie nearest to the straight line.
  constexpr int kEnds[16][2] = {{4, 0},  {0, 4}, {4, -4}, {4, 4}, {4, -2}, {4, 2}, {-2, 4}, {2, 4},
                                {4, -1}, {4, 1}, {4, -3}, {4, 3}, {-3, 4}, {3, 4}, {-1, 4}, {1, 4}};
  for (int label = 1; label <= 16; ++label) {
    Samples<int16_t> src({1, 37}, 1, 30000), mask({1, 37}), labels = src, out = src;
    Samples<float> floats(src.Size()), floatsOut(src.Size());
    // Draws nine dark samples through (0, 9) on a bright ground. lround takes halves away from
    // zero, so both arms of a line mirror each other about the centre.
    for (int k = -4; k <= 4; ++k)
      src(std::lround(k * kEnds[label - 1][1] / 4.0), 9 + std::lround(k * kEnds[label - 1][0] / 4.0)) =
          k ? -9000 : -9900;
    floats.Set([&](int y, int x) { return src(y, x); });
    // Only this sample is marked as an edge; elsewhere the direction must come out as 0, which
    // replaces the 30000 that labels starts with.
    mask(0, 9) = 3;
    const auto labelled = [&](int, int x) { return x == 9 ? label : 0; };
    gEdgeKernels.EstimateDirection32(floats, mask, labels, src.Size());
    EXPECT_TRUE(Holds(labels, labelled));
    gEdgeKernels.EstimateDirection16(src, mask, labels, src.Size());
    EXPECT_TRUE(Holds(labels, labelled));

    // The mean of the nine samples, (8 * -9000 - 9900) / 9 = -9100. Taking a single bright sample
    // by mistake would move it by more than 4000. Samples with label 0 pass unchanged.
    const auto smoothed = [&](int y, int x) { return x == 9 ? -9100 : src(y, x); };
    gEdgeKernels.DirectionalSmooth16(src, labels, out, src.Size(), 0);
    EXPECT_TRUE(Holds(out, smoothed));
    gEdgeKernels.DirectionalSmooth32(floats, labels, floatsOut, src.Size(), 0);
    EXPECT_TRUE(Holds(floatsOut, smoothed));
  }
}

TEST(EdgeKernels, WindowMeanIsBlendedByClass) {
  auto src = Random<int16_t>(), old = Random<int16_t>(1, 2), dst = old,
       classes = Samples<int16_t>(kPatch).Randomize(0, 4, 3);
  // At -1e-8 the weight reaches zero at a difference of about 22361, so part of a random window
  // drops out while the centre keeps weight 1.
  gEdgeKernels.BlendWindowMean16(src, classes, dst, kPatch, -1e-8f);
  EXPECT_TRUE(Holds(
      dst,
      [&](int y, int x) {
        double sum = 0, total = 0;
        Visit({9, 9}, [&](int i, int j) {
          const double weight = RangeWeight(-1e-8 * pow(src(y + i - 4, x + j - 4) - src(y, x), 2));
          sum += weight * src(y + i - 4, x + j - 4);
          total += weight;
        });
        // Class 0 takes the window mean, 4 keeps what the result held before, and 1 mixes in a
        // quarter of the old value.
        return std::lerp(sum / total, old(y, x), classes(y, x) / 4.0);
      },
      1));
}

TEST(SharpenKernels, OlderSharpeningFollowsItsFormula) {
  auto p = Related(6), out = p;
  // Makes planes 3 and 4 a lower and an upper envelope around plane 1. The formula below clamps
  // between bounds taken from them, and std::clamp needs the lower bound not to exceed the upper.
  Visit(kPatch,
        [&](int y, int x) { std::tie(p(y, x, 3), p(y, x, 4)) = std::minmax({p(y, x, 1), p(y, x, 3), p(y, x, 4)}); });
  const SharpenKernelParams params{true, 0.2f, 0.5f, 0.25f, 1.5f, 0.4f, 0.6f, 3, 0.25f, 0.1f, 0.7f, 0.2f, 5};
  const auto holds = [&](SharpenMode mode, const ValueAt& encoded) {
    gSharpenKernels.SharpenDetail16({p[0], p[1], p[2], p[3], p[4], p[5]}, out, kPatch, params, mode);
    return Holds(out, [&](int y, int x) { return Stored(Decoded(encoded(y, x))); }, 0.6);
  };
  EXPECT_TRUE(holds(SharpenMode::kShowMask, [&](int y, int x) { return 0.2 + 0.8 * Linear(p(y, x, 5)); }));
  // Shows the difference from a 3:1 mix of the two blurs around mid-grey. For d = 0.25, t = 1.25 /
  // 2 = 0.625 and the result is 0.5 + 1.375 * 0.625 / 2, about 0.93.
  EXPECT_TRUE(holds(SharpenMode::kShowRadius, [&](int y, int x) {
    const double d = Encoded(p(y, x, 0)) - 0.75 * Encoded(p(y, x, 2)) - 0.25 * Encoded(p(y, x, 1)),
                 t = 5 * std::abs(d) / (4 * std::abs(d) + 1);
    return 0.5 + std::copysign((2 - t) * t, d) / 2;
  }));
  EXPECT_TRUE(holds(SharpenMode::kNormal, [&](int y, int x) {
    const auto [s16, a16, b16, low16, high16, m16] = p.Pixel<6>(y, x);
    // A quarter of b - s, rounded, is added to a - b, and the sum is held between 0 and a - b. For
    // a - b = 100 and b - s = -200 it is -50 + 100 = 50. Hence a - edge always lies between b and
    // a and fits a sample.
    const int edge =
        std::clamp((((b16 - s16) * 64 + 128) >> 8) + a16 - b16, std::min(a16 - b16, 0), std::max(a16 - b16, 0));
    const double s = Encoded(s16), a = Encoded(a16), b = Encoded(b16), cut = Encoded(a16 - edge), low = Encoded(low16),
                 high = Encoded(high16);
    const double mask = 0.2 + 0.8 * Linear(m16), k = 1 - mask / 2;
    const double signedRest = 0.75 * (a - (cut - b) * k - b) + 0.25 * (1 - k * 0.9375) * (s - a),
                 r = std::abs(signedRest), sign = signedRest < 0 ? -1 : 1;
    const double response = 1 - pow(1 - 3 * r / (2 * r + 1), 16), h = 2 * (2 - b) * b - 1;
    // On the scale of h, black is -1 and white 1. The first weight vanishes at both ends, the
    // second only toward white.
    const double mid = pow(1 - pow(h, 4), 4), top = pow(1 - pow(std::max(h, 0.0), 4), 2);
    // A strong positive rest follows the mid weight and a strong negative one the top weight, with
    // a smooth passage between them; at least 0.1 remains.
    const double tone = 0.1 + 0.9 * (((1 - pow(1 - r, 16)) * sign / 2 + 0.5) * (mid - top) + top);
    const double flat = pow(1 - (high - low), 4), reach = ((0.8 * flat + 0.2) * 0.4 + 1) * tone;
    const double v = std::clamp(
        s + std::clamp((0.1 + 0.9 * mid) * mask * 0.75 * (2 - flat) * (a - cut), (low - a) * reach, (high - a) * reach),
        0.0, 1.0);
    // The last factor stays within 0.6 either way and is scaled by the distance to the nearer end,
    // so the sum cannot leave 0..1.
    return v + std::min(v, 1 - v) * response * ((1.3 * response + 0.7) * (1 - response) + response * response) * sign *
                   tone * 0.6;
  }));
}

TEST(SharpenKernels, NewerSharpeningScalesAllChannels) {
  // The target 0.7 is cut to the envelope 0.2..0.6 and keeps half of the rest: a change of 0.25, softened to 1/7.
  const auto level = [](double v) { return Signed(std::lround(v * 65535)); };
  auto p = Flat<int16_t, 6>({level(0.4), level(0.8), level(0.6), level(0.6), level(0.3), level(0.5)});
  DetailSharpenParams params{0.5f, 2, 0.5f, {2, 0, 0, 1}, 0.5f};
  auto image = Flat<int16_t, 3>({level(0.2), level(0.9), level(0)});
  gSharpenKernels.DetailSharpen16(image, {p[0], p[1], p[2], p[3], p[4], p[5]}, kPatch, params);
  // All channels share the gain 1 + 0.64 / 2.8, about 1.229. The second would reach 1.106 and
  // saturates at white, and black stays black because it is multiplied.
  EXPECT_TRUE(IsFlat(image, {Stored(0.2 * (1 + 0.64 / 2.8)), 32767, -32768}, 1));
  // In this mode the channels are replaced by the sharpened value 0.7 + 1/7, so it does not matter
  // that the image was already scaled above.
  params.fMode = SharpenMode::kShowDetail;
  gSharpenKernels.DetailSharpen16(image, {p[0], p[1], p[2], p[3], p[4], p[5]}, kPatch, params);
  EXPECT_TRUE(IsFlat(image, std::vector(3, Stored(0.7 + 1 / 7.0)), 1));
}

TEST(SharpenKernels, UnsharpMasksAndEdgeMasks) {
  const auto& k = gSharpenKernels;
  auto p = Related(6), out = p;
  // Zero must give plane 1 back, a negative amount blurs, and 200 drives many samples into
  // saturation.
  for (const float amount : {0.0f, 0.75f, 3.0f, -3.0f, 200.0f}) {
    // The detail in the plane that it becomes, and in a plane of its own.
    for (const bool inPlace : {true, false}) {
      // In the separate case the filler 12345 would show up wherever the kernel failed to write.
      out = inPlace ? p : Samples<int16_t>(kPatch, 6, 12345);
      k.UnsharpCombine16(p[1], inPlace ? out[0] : p[0], p[2], out, kPatch, amount);
      EXPECT_TRUE(Holds(
          out, [&](int y, int x) { return Stored(Linear(p(y, x, 1)) + amount * (p(y, x) - p(y, x, 2)) / 65535.0); },
          1.5))
          << amount << ' ' << inPlace;
    }
  }
  for (const bool linear : {false, true}) {
    out = p;
    (linear ? k.SharpenMaskResponse16 : k.SharpenDifferenceMask16)(p[1], out, kPatch, 4);
    // Only samples brighter than plane 1 leave a mark. For d = 0.1 the fraction is 0.4 / 1.3, and
    // (1 - 0.692^4)^5 is about 0.27; a negative d makes the odd fifth power negative, which Stored
    // clamps to black.
    EXPECT_TRUE(Holds(
        out,
        [&, value = linear ? Linear : Encoded](int y, int x) {
          const double d = value(p(y, x)) - value(p(y, x, 1));
          return Stored(pow(1 - pow(1 - 4 * d / (1 + 3 * d), 4), 5));
        },
        0.6));
  }
  out = p;
  k.OverlayDetail16(out, p[1], p[2], kPatch, 0.5f, {});
  EXPECT_TRUE(Holds(
      out,
      [&](int y, int x) {
        const double v = Linear(p(y, x));
        return p(y, x) + std::min(v, 1 - v) * (p(y, x, 1) - p(y, x, 2));
      },
      0.6));

  auto src = Flat<int16_t, 3>({Signed(10000), Signed(20000), Signed(30000)});
  auto blurred = Flat<int16_t, 3>({Signed(10100), Signed(18000), Signed(30000)});
  k.OutputSharpenRGB16(src, blurred, kPatch, {2.5f, 1000 / 65535.0f, 0.5f});
  // The channels grow by one factor, 1.05, although their own differences from the blur vary. The
  // middle one rises by 1000, the limit passed as 1000 / 65535.
  EXPECT_TRUE(IsFlat(blurred, {Signed(10500), Signed(21000), Signed(31500)}));
}

TEST(SharpenKernels, CoredRowIsDampedTowardTheEnds) {
  const int16_t base[] = {0, 0, 28000, -30720}, blurred[4] = {}, detailed[] = {30, -400, 386, 450};
  std::array<int16_t, 4> out;
  gSharpenKernels.SharpenCoredRow16(base, blurred, detailed, out.data(), 4, {512, 100});
  // The detail is doubled (512 in 256ths) and then loses 100 of its size: 30 gives 60, which
  // vanishes, and -400 gives -700. Near the ends it is also halved: 386 gives 672 and adds 336 at
  // 28000, and 450 gives 800 and adds 400 at -30720.
  EXPECT_THAT(out, testing::ElementsAre(0, -700, 28336, -30320));
}

TEST(LocalContrastKernels, ClarityAndTextureFollowTheirFormulas) {
  const auto& k = gLocalContrastKernels;
  auto src = Related(6), image = src, luma = src;
  k.LumaFromRGB16(src, luma, kPatch);
  EXPECT_TRUE(Holds(luma, [&](int y, int x) { return (src(y, x, 0) + 2 * src(y, x, 1) + src(y, x, 2)) / 4.0; }, 0.5));
  // `change(y, x, luminance)` is before the mid-tone weight.
  const auto holds = [&](auto change) {
    return Holds(
        image[2], kPatch,
        [&](int y, int x) {
          const double v = Encoded(luma(y, x));
          const double gain = Decoded(v + change(y, x, v) * pow(1 - pow(2 * v - 1, 4), 4)) / Linear(luma(y, x));
          return Stored(Linear(src(y, x, 2)) * std::min(gain, 2.0));
        },
        3);
  };
  k.LocalContrastRGB16(src[3], image, kPatch, -0.5f);
  // The negative amount pulls luminance toward the blur in plane 3: an encoded difference of 0.1
  // becomes a change of about -0.072.
  EXPECT_TRUE(holds([&](int y, int x, double v) { return -0.71875 * (v - Encoded(src(y, x, 3))); }));

  Samples<float> zero(kPatch), doubled(kPatch, 1, 1 / 0.875f), halved(kPatch, 1, -1 / 0.875f);
  const auto localize = [&](Samples<float>& sharpness, float clarity, bool boost) {
    // The kernel works in place, so each call starts again from the source.
    image = src;
    k.LocalizedDetail16(image, {luma, src[3], zero, src[4], src[5], sharpness}, kPatch, {clarity, 0.5f, 0.75f, boost});
  };
  localize(zero, 0, true);
  EXPECT_TRUE(SameImage(image, src));
  localize(halved, 1, false);
  EXPECT_TRUE(holds([&](int y, int x, double v) { return -0.71875 * (v - Encoded(src(y, x, 5))); }));
  localize(doubled, 1, true);
  // Clarity is compressed by c / (|c| + 1), so 0.25 becomes 0.2. Texture is plane 4 less the
  // rounded mean of plane 5 and luminance. It brings its own squared mid-tone weight, which makes
  // the sixth power with the fourth in `holds`.
  EXPECT_TRUE(holds([&](int y, int x, double v) {
    const double clarity = v - Encoded(src(y, x, 3)),
                 texture = Encoded(src(y, x, 4)) - Encoded((src(y, x, 5) + luma(y, x) + 1) >> 1);
    const double q = 1 - pow(1 - 3 * std::abs(texture) / (2 * std::abs(texture) + 1), 8),
                 shaped = ((q * 1.9375 + 0.0625) * (1 - q) + q * q) * q;
    return clarity / (std::abs(clarity) + 1) +
           std::copysign((2 - shaped) * shaped, texture) * pow(1 - pow(2 * v - 1, 4), 2) / 4;
  }));
}

TEST(LocalContrastKernels, FillLightGainHasOptionalFactors) {
  const float table[] = {0, 0, 0.375f};
  Samples<uint16_t> index(kPatch, 1, 2);
  Samples<float> oneStop(kPatch, 1, 0.25f), gain(kPatch);
  gLocalContrastKernels.FillLightGain32(index, oneStop, gain, kPatch, table);
  // The table entry 0.375 times the factor 2 that the stop plane gives; the empty index below
  // leaves that 2 alone.
  EXPECT_TRUE(IsFlat(gain, {0.75}));
  gLocalContrastKernels.FillLightGain32({}, oneStop, gain, kPatch, table);
  auto image = Flat<float, 3>({0.75f, 0.25f, -1});
  gLocalContrastKernels.ApplyGainClamp32(image, gain, kPatch);
  // Only the top is clamped: 1.5 becomes 1, while -2 stays.
  EXPECT_TRUE(IsFlat(image, {1, 0.5, -2}));
}

}  // namespace
}  // namespace test
