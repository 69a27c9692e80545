/*
 * Runs the mosaic kernels on small synthetic images whose right output can be worked out by hand,
 * and compares the two. Demosaic chains the Bayer kernels into one pipeline over nine shared
 * scratch planes; the tests after it call the kernels a few at a time. The images carry margins,
 * so a kernel may read neighbours outside its area and, in the chained steps, write there for the
 * next one.
 */
#include "engine/kernels/expect.h"
#include "kernels/mosaic/bayer.h"
#include "kernels/mosaic/bayer_repair.h"
#include "kernels/mosaic/square.h"
#include "kernels/mosaic/staggered.h"

namespace test {
namespace {

constexpr AreaSize kRow{1, 37};

/// Red lies at even rows and columns.
int ColorAt(int y, int x) { return (y & 1) + (x & 1); }

/// Runs the steps over ever smaller areas, as the demosaic stage does.
Samples<float> Demosaic(const std::function<Color(int, int)>& scene, const BayerDirectionParams& params) {
  const auto& k = gBayerKernels;
  Samples<float> cfa(kPatch), p(kPatch, 9, kNaN), rgb(kPatch, 3);
  cfa.Set([&](int y, int x) { return scene(y, x)[ColorAt(y, x)]; });
  int reach = 0;
  const auto area = [&] { return AreaSize{kPatch.fRows + 2 * reach, kPatch.fCols + 2 * reach}; };
  // Moves the origin up and left by the same amount, which leaves the green sites in place, as y +
  // x keeps its parity. An odd reach does swap red and blue: ColorAt(-5, -5) is 2 where ColorAt(0,
  // 0) is 0.
  const auto at = [&](PlaneView<float> plane) { return plane.At(-reach, -reach); };
  const auto set = [&](auto... planes) {
    return PlaneSet<float, sizeof...(planes)>{{at(p[planes]).fData...}, p[0].fRowStep};
  };
  // The reach falls from 10 to 0 so that a step finds the neighbours it reads already written by
  // the one before. Raising a later reach alone would let NaN from unwritten scratch into the
  // result.
  reach = 10;
  k.BayerGradients32(at(cfa), {at(p[0]), at(p[1]), at(p[2]), at(p[5])}, set(3, 4), area());
  reach = 8;
  k.LaplacianDeviation32(set(3, 4), set(7, 8), area());
  reach = 5;
  k.BayerDirectionalGreen32(at(cfa), {at(p[0]), at(p[1]), at(p[2]), at(p[5])}, set(7, 8), at(p[4]), at(p[6]), area(),
                            false, params);
  reach = 4;
  // Planes 3 and 4 have changed roles by now: 4 holds green and 3 takes red, over what the first
  // step wrote. The steps that read the old contents must therefore come earlier.
  k.BayerRedBlueFromGreen32(at(cfa), at(p[4]), set(3, 5), area(), false);
  reach = 2;
  k.BayerRefineAtColorSites32(set(3, 4, 5), at(p[6]), set(0, 1, 2), area(), false, {});
  k.BayerRefineAtGreenSites32(p, p[6], rgb, kPatch, false, {});
  return rgb;
}

// Red stays 0.1 above green and blue 0.15 below it, so the colour differences are constant and can
// be interpolated without loss. What is left to get right is the direction: the striped scenes are
// smooth along one axis only.
TEST(BayerKernels, RecoverStripesAndSlopesOfOneHue) {
  auto pattern = Samples<float>(kPatch).Randomize(0.2, 0.8);
  const std::function<float(int, int)> scenes[] = {[&](int y, int) { return pattern(y, 0); },
                                                   [&](int, int x) { return pattern(0, x); },
                                                   [](int y, int x) { return 0.4f + 0.005f * (x + y); }};
  for (const auto& brightness : scenes) {
    const auto scene = [&](int y, int x) {
      return Color{brightness(y, x) + 0.1f, brightness(y, x), brightness(y, x) - 0.15f};
    };
    auto rgb = Demosaic(scene, {.fAmplitude = 1});
    EXPECT_TRUE(HoldsPixels(rgb, scene, 1e-6));
  }
}

TEST(BayerKernels, GreenBlendsBetweenTheAxesByAngle) {
  // The horizontal estimate is 0.2 and the vertical one 0.6; both angles are the same.
  Samples<float> cfa(kRow), gradients(kRow, 2), out(kRow, 2);
  cfa.Set([](int y, int) { return y & 1 ? 0.6 : 0.2; });
  const auto angle = [](double t) { return t * (60.970165 - 15.970165 * t); };
  const double ramp = (angle(0.5) - 22.5) / 45;
  // The axis with the smaller gradient wins: 1 against 4 gives the horizontal 0.2, 4 against 1 the
  // vertical 0.6. For 1 against 2 the angle is 26.49, so ramp is 0.0887. A fMid of 0.25 doubles
  // it; at 0.05 it would grow to 0.887, but the share stops at one half.
  const struct {
    float fHorizontal, fVertical, fMid;
    double fShare;
  } cases[] = {{0, 0, 0.5f, 0},
               {1, 4, 0.5f, 0},
               {4, 1, 0.5f, 1},
               {1, 1, 0.5f, 0.5},
               {1, 2, 0.5f, ramp},
               {1, 2, 0.25f, 2 * ramp},
               {2, 1, 0.25f, 1 - 2 * ramp},
               {2, 1, 0.05f, 0.5},
               {1, 2, 0, 0.5}};
  for (const auto& c : cases) {
    gradients.Set([&](int, int) { return c.fHorizontal; }, 0).Set([&](int, int) { return c.fVertical; }, 1);
    gBayerKernels.BayerDirectionalGreen32(cfa, {gradients[0], gradients[0], gradients[1], gradients[1]}, gradients,
                                          out[0], out[1], kRow, true, {.fAmplitude = 0.5f, .fMid = c.fMid});
    EXPECT_TRUE(HoldsPixels(
        out,
        [&](int, int x) {
          return x & 1 ? std::array{0.2 + 0.4 * c.fShare, std::min(0.5, 1 - std::abs(2 * c.fShare - 1))}
                       : std::array{0.2, 0.0};
        },
        1e-5))
        << c.fShare;
  }
}

// Red at (1, 1) lies 0.4 above its surroundings: limited to 0.1 and halved by the weight, the step
// is 0.05, hence 0.85. Green is 0.01 off, within the limit, and moves by half of that.
TEST(BayerKernels, RefinementMovesEstimatesWithinItsLimits) {
  auto src = Flat<float, 3>({0.5f, 0.5f, 0.5f}), dst = src;
  Samples<float> weight(kPatch, 1, 0.5f);
  src(1, 1, 0) = 0.9f;
  src(1, 1, 1) = 0.49f;
  src(2, 9, 2) = 0.1f;
  gBayerKernels.BayerRefineAtColorSites32(src, weight, dst, kPatch, false, {0.1f, 0.2f});
  EXPECT_THAT(dst.Pixel(1, 1), testing::Pointwise(testing::FloatEq(), Color{0.85f, 0.495f, 0.5f}));
  EXPECT_EQ(dst(2, 9, 2), 0.1f);
  // Blue at (2, 9) is 0.4 too low; with the limit of 0.2 for green sites, half of that lifts it
  // from 0.1 to 0.2.
  gBayerKernels.BayerRefineAtGreenSites32(src, weight, dst, kPatch, false, {0.1f, 0.2f});
  EXPECT_FLOAT_EQ(dst(2, 9, 2), 0.2f);
}

TEST(BayerRepairKernels, TheTwoGreensMeetInTheMiddle) {
  const auto& k = gBayerRepairKernels;
  const std::array taps{0.4f, 0.2f, 0.1f};
  Samples<float> cfa(kPatch), scratch(kPatch, 2, kNaN);
  cfa.Set([](int y, int x) { return ColorAt(y, x) != 1 ? 0.9 : y & 1 ? 0.54 : 0.5; });
  // The border shrinks from 4 to 2 to 0, two samples for each filter pass, while the two scratch
  // planes take turns as source and destination.
  k.GreenImbalance32(cfa[0].At(-4, -4), scratch[0].At(-4, -4), {14, 45}, {false, true});
  k.DiagonalSymmetricFilter32(scratch[0].At(-2, -2), scratch[1].At(-2, -2), {10, 41}, taps, false);
  k.AntiDiagonalSymmetricFilter32(scratch[1], scratch[0], kPatch, taps, false);
  auto dst = cfa;
  // Halfway between the greens is 0.52. The lower one gets there, but the upper one needs -0.02
  // and the limit of -0.01 stops it at 0.53.
  k.GreenBalanceCorrect32(cfa, scratch, dst, kPatch, {false, true}, {-1, 1, -0.01f, 1});
  EXPECT_TRUE(Holds(dst, [](int y, int x) { return ColorAt(y, x) != 1 ? 0.9 : y & 1 ? 0.53 : 0.52; }, 1e-6));
}

// When column 4 is green, its diagonal neighbours are green too, and the hot sample takes 5100
// from (-1, 3). Otherwise they belong to another colour and 5000 comes back. The cross at 20
// stays, as its arms are bright as well.
TEST(BayerRepairKernels, HotAndColdPixelsGoButDetailStays) {
  for (const bool firstIsGreen : {false, true}) {
    Samples<uint16_t> src(kRow, 1, 5000), dst(kRow);
    src(0, 4) = 30000;
    src(-1, 3) = 5100;
    src(0, 11) = 0;
    src(0, 20) = src(0, 19) = src(0, 21) = src(-1, 20) = src(1, 20) = 30000;
    gBayerRepairKernels.BayerHotPixel16(src.Window<5>(), &dst(0, 0), 37, firstIsGreen, 2000, 2000);
    EXPECT_TRUE(Holds(dst, [&](int y, int x) {
      return x == 4 ? 5000 + 100 * firstIsGreen : x == 11 ? 5000 : src(y, x);
    }));
  }
}

TEST(BayerRepairKernels, GainsAndSoftSmoothing) {
  using testing::ElementsAre;
  std::array<uint16_t, 4> row{40000, 3, 100, 65535};
  // The gains have 2 fraction bits: 8 / 4 = 2 and 2 / 4 = 0.5. Here 80000 is held at 65535 and 1.5
  // rounds to 2; in the next call 131070 keeps its low 16 bits, 65534.
  gBayerRepairKernels.CFAPairGains16(row.data(), 4, {{8, 2}, 2, true});
  EXPECT_THAT(row, ElementsAre(65535, 2, 200, 32768));
  gBayerRepairKernels.ScaleTwoRows16({&row[0], &row[2]}, 2, {{8, 2}, 2, false});
  EXPECT_THAT(row, ElementsAre(65534, 4, 100, 16384));

  Samples<float> src(kRow, 1, 0.5f), dst(kRow);
  src(0, 1) = 0.375f;
  src(0, 3) = 1;
  src(0, 4) = 0;
  gBayerRepairKernels.SoftDiagonalSmooth32(src.Window<3>(), &dst(0, 0), 5, 0.0625f, false);
  EXPECT_THAT(std::vector(&dst(0, 0), &dst(0, 5)), ElementsAre(0.5, 0.421875, 0.5, 0.9375, 0));
}

TEST(MosaicDefects, AreReplacedUnlessAnotherColorConfirmsThem) {
  // A sample 8000 above its field stays. One 29000 above goes, unless its neighbour is more than
  // 16000 above the field as well: 17001 confirms it, 17000 does not.
  const struct {
    uint16_t fField, fSample, fAdjacent, fExpected;
  } cases[] = {{1000, 30000, 1000, 1000},  {1000, 9000, 1000, 9000},    {1000, 30000, 17001, 30000},
               {1000, 30000, 17000, 1000}, {7000, 0, 7000, 7000},       {6000, 0, 6000, 0},
               {20000, 0, 7999, 0},        {60000, 65000, 60000, 65000}};
  for (const auto kernel : {gSquareMosaicKernels.MosaicOutlierRow16, gStaggeredMosaicKernels.StaggeredDefectRepair16}) {
    for (const auto& c : cases) {
      for (const int x : {10, 11}) {
        Samples<uint16_t> src(kRow, 1, c.fField), dst(kRow);
        src(0, x) = c.fSample;
        src(0, x + 1) = c.fAdjacent;
        kernel(src.Window<5>(), &dst(0, 0), 37);
        EXPECT_EQ(dst(0, x), c.fExpected) << c.fField << " " << c.fSample << " " << c.fAdjacent << " at " << x;
      }
    }
  }
}

TEST(SquareMosaicKernels, FavourTheSmootherDirection) {
  const auto& k = gSquareMosaicKernels;
  Samples<uint16_t> src(kRow, 4, 1000), dst(kRow, 4);
  const auto blend = [](double favoured, double other) { return std::round((213 * favoured + 43 * other) / 256); };
  src(-1, 9) = 3000;
  k.MosaicDiagonalRow16(src.Window<5>(), &dst(0, 0), 37);
  EXPECT_TRUE(Holds(dst, [&](int, int x) { return x == 8 || x == 10 ? blend(1000, 2000) : 1000; }));

  const auto row = [&](int y, int plane) { return src[plane].Row(y); };
  // Rows -1 and 1 of plane 0 hold 4900 and 5900, a mean of 5400 against 5000 along the row. Rows
  // further out wrap in uint16_t, but are not among those passed below.
  src.Set([](int y, int) { return 5000 + 100 * y * y * y + 800 * (y == 1); }, 0)
      .Set([](int y, int) { return y ? 700 : 300; }, 1);
  k.MosaicCrossRows16({row(-2, 0), row(0, 0), row(2, 0), row(-1, 0), row(1, 0), row(0, 1), row(-1, 1), row(1, 1)},
                      dst.Rows<4>(), 37);
  EXPECT_TRUE(HoldsPixels(dst, [&](int, int x) {
    return x & 1 ? std::array{5000.0, blend(5000, 5400), blend(300, 700), 300.0}
                 : std::array{blend(5000, 5400), 5000.0, 300.0, blend(300, 700)};
  }));

  const std::array windows{src.Window<3>(0, 0), src.Window<3>(0, 1), src.Window<3>(0, 2), src.Window<3>(0, 3)};
  // The second differences across rows are 4900 + 5900 - 2 * 5000 = 800 and 700 + 700 - 2 * 300 =
  // 800, together 1600, which is where the outcome changes.
  k.DirectionalSmooth4Planes16(windows, dst.Rows<4>(), 37, 1600);
  EXPECT_TRUE(IsFlat(dst, {5000, 300, 1000, 1000}));
  k.DirectionalSmooth4Planes16(windows, dst.Rows<4>(), 37, 1601);
  EXPECT_TRUE(IsFlat(dst, {5100, 400, 1000, 1000}));

  // The taps sum to 16384 and give about 254, outside the two middle samples 300 and 1000, so the
  // result is held at 300.
  k.FourTapRowInterpolate16({row(0, 0), row(0, 1), row(0, 2), row(0, 0)}, &dst(0, 0), 37, {-576, 4288, 14400, -1728});
  EXPECT_TRUE(IsFlat(dst, {300}));
}

TEST(StaggeredMosaicKernels, ReproduceASlope) {
  // Odd columns lie half a row lower, and a column is half as wide as a row is high.
  const auto& k = gStaggeredMosaicKernels;
  const auto slope = [](double y, int x) { return 20000 + 400 * y + 32 * x; };
  const auto sensed = [&](int y, int x) { return slope(y + 0.5 * (x & 1), x); };
  Samples<uint16_t> src(kRow, 3), dst(kRow, 4);
  for (int plane = 0; plane < 3; ++plane) src.Set(sensed, plane);

  k.StaggeredDiagonalEstimates16(src.Window<3>(), dst.Rows<2>(), 37);
  k.StaggeredDirectionalRefine16(src.Window<5>(), &dst(0, 0, 2), 37, 100);
  EXPECT_TRUE(SameImage(dst, src));
  k.StaggeredRowSplit16(src.Window<3>(), dst.Rows<2>(), 37, 65535);
  EXPECT_TRUE(HoldsPixels(dst, [&](int, int x) { return std::array{slope(0, x), slope(0.5, x)}; }));

  // The ridge of 1600 in the middle row counts half in the binomial filter, adding 800. Sharpening
  // adds 2000, and from column 16 on, where 20512 + 2000 passes 22500, the ceiling decides.
  src.Set([&](int y, int x) { return slope(y, x) + 1600 * (y == 0); });
  k.Binomial3x3Smooth16(src.Window<3>(), &dst(0, 0), 37);
  k.LaplacianSharpen16(src.Window<3>(), &dst(0, 0, 1), 37, 22500);
  EXPECT_TRUE(HoldsPixels(
      dst, [&](int, int x) { return std::array{slope(0, x) + 800, std::min(slope(0, x) + 2000, 22500.0)}; }));
}

TEST(StaggeredMosaicKernels, ColorsTakeTurnsFromPairToPair) {
  // Odd columns are green; the even ones alternate between two colours along the row and down the column.
  Samples<uint16_t> src(kRow, 3, 5000), dst(kRow, 4);
  src.Set([](int y, int x) { return x & 1 ? 5000 : (y + (x >> 1)) & 1 ? 1000 : 9000; });
  for (const bool leads : {false, true}) {
    gStaggeredMosaicKernels.StaggeredColorEstimates16({src.Window<3>(0, 0), src.Window<3>(0, 1), src.Window<3>(0, 2)},
                                                      dst.Rows<4>(), 37, leads);
    EXPECT_TRUE(
        IsFlat(dst, leads ? std::vector<double>{9000, 9000, 1000, 1000} : std::vector<double>{1000, 1000, 9000, 9000}));
  }
}

TEST(StaggeredMosaicKernels, VotesChooseTheMoreEvenCandidate) {
  const auto& k = gStaggeredMosaicKernels;
  Samples<uint16_t> planes(kRow, 6, 100), votes(kRow), dst(kRow, 3);
  // Plane 3 belongs to the second three, so its spike makes that candidate less even and moves the
  // vote beside it to 5, for the first. A vote of 4 is a tie.
  planes(-1, 9, 3) = 1100;
  std::array<ThreeRows, 6> windows;
  for (int plane = 0; plane < 6; ++plane) windows[plane] = planes.Window<3>(0, plane);
  k.StaggeredDirectionVotes16(windows, &votes(0, 0), 37);
  EXPECT_TRUE(Holds(votes, [](int, int x) { return x == 8 || x == 10 ? 5 : 4; }));

  auto first = Flat<uint16_t, 3>({1000, 0, 7}), second = Flat<uint16_t, 3>({2000, 65535, 7});
  for (const auto& [vote, expected] :
       {std::pair{5, std::vector<double>{1000, 0, 7}}, {3, {2000, 65535, 7}}, {4, {1500, 32768, 7}}}) {
    votes = Samples<uint16_t>(kRow, 1, vote);
    k.StaggeredVoteBlend16(first.Rows<3, const uint16_t>(), second.Rows<3, const uint16_t>(), votes.Window<3>(),
                           dst.Rows<3>(), 37);
    EXPECT_TRUE(IsFlat(dst, expected));
  }
  // Luma counts green twice: (2000 + 2 * 65535 + 7) / 4 = 33269. Chroma fits half the difference
  // from green, raised to mid-range: (7 - 65535) / 2 + 32768 = 4.
  k.RGBToLumaChroma16(second.Rows<3, const uint16_t>(), dst.Rows<3>(), 37);
  EXPECT_TRUE(IsFlat(dst, {33269, 1000, 4}));
}

}  // namespace
}  // namespace test
