/*
 * Checks one-dimensional functions, splines, sampled tables and setting arithmetic against closed
 * formulas, known values or a plainer path through the same code. Formula turns a lambda into a
 * function and counts its evaluations, and Through builds a ready curve from points. The table
 * tests lead from a curve through a dng_1d_table to 65536 sixteen-bit levels. Threaded and
 * piecewise variants must equal the serial result exactly, not within a tolerance.
 */
#include "foundation/math/curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "foundation/math/function_1d.h"
#include "foundation/math/setting_range.h"
#include "foundation/math/spline.h"
#include "foundation/math/table_1d.h"
#include "support/raises.h"

namespace {

class Formula : public dng_1d_function {
 public:
  explicit Formula(std::function<double(double)> formula) : fFormula(std::move(formula)) {}
  double Evaluate(double x) const override {
    ++fCalls;
    return fFormula(x);
  }

  // Mutable because Evaluate is const. The count isn't synchronised, so Formula belongs on one
  // thread; the threaded tests define classes whose state doesn't change.
  mutable int fCalls = 0;

 private:
  std::function<double(double)> fFormula;
};

template <class Curve>
Curve Through(std::initializer_list<std::pair<double, double>> points) {
  Curve curve;
  for (const auto& [x, y] : points) curve.Add(x, y);
  // Solving has to follow the last Add. The check at compile time lets curves without a Solve
  // method share this helper.
  if constexpr (requires { curve.Solve(); }) curve.Solve();
  return curve;
}

TEST(Function1D, InvertsNumerically) {
  const Formula square([](double x) { return x * x; });
  const dng_1d_inverse root(square);
  EXPECT_NEAR(root.Evaluate(0.25), 0.5, 1e-9);
  EXPECT_TRUE(Is1DNearIdentity(dng_1d_concatenate(root, square), 1e-8, 32));
  EXPECT_FALSE(Is1DNearIdentity(square, 1e-4, 32));
}

TEST(Function1D, PiecewiseLinearIsLevelOutsideButItsInverseIsNot) {
  const auto line = Through<dng_piecewise_linear>({{0, 0}, {0.5, 0.8}, {1, 1}});
  EXPECT_DOUBLE_EQ(line.Evaluate(0.25), 0.4);
  EXPECT_DOUBLE_EQ(line.Evaluate(0.75), 0.9);
  EXPECT_EQ(line.Evaluate(2), 1);
  EXPECT_EQ(line.Evaluate(NAN), 0);
  // The inverse extends the last segment, whose slope is (1 - 0.8) / 0.5 = 0.4: 1 + 0.2 / 0.4 =
  // 1.5.
  EXPECT_DOUBLE_EQ(line.EvaluateInverse(1.2), 1.5);
  EXPECT_RAISES(kErrorProgram, dng_piecewise_linear().Evaluate(0));
}

TEST(Function1D, BezierFollowsItsParametricFormInBothDirections) {
  // Both describe the same curve, given from opposite ends, so the order of the end points must
  // not matter.
  const zv_quadratic_bezier forward(0, 0, 0.2, 1, 1, 0.5), backward(1, 0.5, 0.2, 1, 0, 0);
  // The last value brings x within rounding of the right end. For t = 0.3 the formulas give x =
  // 0.174 and y = 0.465.
  for (const double t : {0.0, 0.3, 0.7, 1 - 1e-16}) {
    const double x = 2 * t * (1 - t) * 0.2 + t * t, y = 2 * t * (1 - t) + t * t * 0.5;
    EXPECT_NEAR(forward.Evaluate(x), y, 1e-12);
    EXPECT_NEAR(backward.Evaluate(x), y, 1e-12);
  }
  // A middle point outside the ends' x range could make the curve turn back, giving two values for
  // one x.
  EXPECT_RAISES(kErrorProgram, zv_quadratic_bezier(0, 0, 1.5, 1, 1, 1));
}

TEST(Spline, BendsContinuouslyAndIsStraightAtItsEnds) {
  const auto spline = Through<dng_spline_solver>({{0, 0.1}, {0.2, 0.5}, {0.3, 0.4}, {0.8, 0.9}, {1, 1}});
  // Second difference taken on one side of x: a negative step looks left, a positive one right.
  // Comparing the two at a knot shows whether the second derivative jumps there.
  const auto curvature = [&](double x, double step) {
    return (spline.Evaluate(x) - 2 * spline.Evaluate(x + step) + spline.Evaluate(x + 2 * step)) / (step * step);
  };
  EXPECT_EQ(spline.Evaluate(0.3), 0.4);
  for (const double x : {0.2, 0.3, 0.8}) EXPECT_NEAR(curvature(x, -1e-5), curvature(x, 1e-5), 0.02) << x;
  EXPECT_NEAR(curvature(0, 1e-5), 0, 0.01);
  EXPECT_NEAR(curvature(1, -1e-5), 0, 0.01);
  EXPECT_DOUBLE_EQ(Through<dng_spline_solver>({{0, 0.2}, {1, 0.6}}).Evaluate(0.25), 0.3);
}

TEST(Spline, RefusesUnusablePoints) {
  EXPECT_RAISES(kErrorProgram, Through<dng_spline_solver>({{0, 0}}));
  EXPECT_RAISES(kErrorProgram, Through<dng_spline_solver>({{0, 0}, {0, 1}}));
  EXPECT_RAISES(kErrorProgram, dng_spline_solver().Evaluate(0));
}

TEST(Spline, MonotoneFormNeverFalls) {
  const auto spline =
      Through<dng_monotone_spline_solver>({{0, 0}, {0.4, 0.01}, {0.45, 0.9}, {0.7, 0.9}, {0.7, 0.95}, {1, 1}});
  for (int i = 0; i < 1000; ++i) ASSERT_LE(spline.Evaluate(i / 1000.0), spline.Evaluate((i + 1) / 1000.0) + 1e-12) << i;
}

TEST(Table1D, SubsamplingSavesCallsButFollowsSteepParts) {
  const Formula steep([](double x) { return 0.5 + 0.5 * std::tanh(200 * (x - 0.3)); });
  dng_1d_table table;
  table.Initialize(DefaultAllocator(), steep, true);
  // Has to come before the loop, which calls steep.Evaluate itself and would raise the count.
  EXPECT_LT(steep.fCalls, 400);
  for (int i = 0; i <= 1000; ++i) ASSERT_NEAR(table.Interpolate(i / 1000.0F), steep.Evaluate(i / 1000.0), 1e-3) << i;
  EXPECT_EQ(table.Interpolate(NAN), table.Interpolate(0));
  // 1000 is not a power of two, unlike the counts used elsewhere in these tests.
  EXPECT_RAISES(kErrorProgram, dng_1d_table(1000));
}

TEST(Table1D, ExpansionClampsInsteadOfWrappingAndInterpolatesEachLevelOnItsOwn) {
  std::vector<uint16_t> levels(65536);
  for (const uint32_t count : {512, 1 << 17}) {
    dng_1d_table(Formula([](double x) { return 3 * x - 1; }), count).Expand16(levels);
    // Levels below 21845 would come out negative and those above 43690 too large, so both ends
    // must be held at the limits.
    for (int level = 0; level < 65536; ++level) ASSERT_EQ(levels[level], Clamp(3 * level - 65535, 0, 65535)) << level;
  }
  // Every level between the two samples around its own position, whatever runs the expansion takes them in.
  for (const uint32_t count : {512, 4096, 1 << 16, 1 << 17}) {
    // This curve also leaves the range 0 to 1, with about -0.08 near x = 0.11 and 1.15 at x = 1.
    const dng_1d_table table(Formula([](double x) { return x + 0.2 * std::sin(40 * x); }), count);
    table.Expand16(levels);
    const double step = static_cast<double>(count) / 65535;
    for (int level = 0; level < 65536; ++level) {
      const double position = level * step;
      const auto index = static_cast<int32_t>(position);
      // The last level falls on index count and reads the sample after it, which is why a table
      // holds count + 2 samples.
      const double value = Lerp<double>(table.Table()[index], table.Table()[index + 1], position - index);
      ASSERT_EQ(levels[level], RoundTo<uint16_t>(value * 65535)) << count << " " << level;
    }
  }
}

// Shared out among threads, a table has the very samples and levels that one thread gives it, whatever the pieces.
TEST(Table1D, OnThreadsGivesTheSameSamplesAndLevels) {
  class Wavy final : public dng_1d_function {
   public:
    double Evaluate(double x) const override { return x + 0.2 * std::sin(40 * x); }
  } wavy;
  for (const uint32_t count : {512, 4096, 1 << 17}) {
    dng_1d_table serial(count);
    dng_1d_table shared(count);
    serial.Initialize(DefaultAllocator(), wavy);
    shared.InitializeOnThreads(DefaultAllocator(), wavy);
    // Compares bits rather than values, and includes the two samples beyond count.
    ASSERT_EQ(std::memcmp(serial.Table(), shared.Table(), (count + 2) * sizeof(float)), 0) << count;

    std::vector<uint16_t> serialLevels(65536);
    std::vector<uint16_t> sharedLevels(65536);
    serial.Expand16(serialLevels);
    // Expands the serial table, so a difference in levels can only come from the threaded
    // expansion.
    serial.Expand16OnThreads(sharedLevels);
    ASSERT_EQ(serialLevels, sharedLevels) << count;
  }
}

// Subsampled in pieces on threads, with or without the levels made alongside, a table is what one thread makes of
// it: on curves that are halved only where forced, and on curves so steep in places that they are halved further.
TEST(Table1D, SubsampledOnThreadsGivesTheSameSamplesAndLevels) {
  class Curve final : public dng_1d_function {
   public:
    explicit Curve(double (*formula)(double)) : fFormula(formula) {}
    double Evaluate(double x) const override { return fFormula(x); }

   private:
    double (*fFormula)(double);
  };
  // The third curve is steepest at 0: with 512 steps it falls from 1 to about 0.46 within the
  // first. The constant is the opposite case, with nothing to refine.
  const Curve curves[] = {Curve([](double x) { return x + 0.2 * std::sin(40 * x); }),
                          Curve([](double x) { return 0.5 + 0.5 * std::tanh(200 * (x - 0.3)); }),
                          Curve([](double x) { return 1 - std::pow(x, 0.1); }), Curve([](double) { return 0.25; })};
  for (const Curve& curve : curves) {
    for (const uint32_t count : {512, 4096, 1 << 17}) {
      dng_1d_table serial(count);
      serial.Initialize(DefaultAllocator(), curve, true);
      std::vector<uint16_t> serialLevels(65536);
      serial.Expand16(serialLevels);

      dng_1d_table shared(count);
      // The filling makes a level that no piece wrote stand out.
      std::vector<uint16_t> sharedLevels(65536, 0x5A5A);
      shared.InitializeSubsampledOnThreads(DefaultAllocator(), curve, sharedLevels);
      ASSERT_EQ(std::memcmp(serial.Table(), shared.Table(), (count + 2) * sizeof(float)), 0) << count;
      ASSERT_EQ(serialLevels, sharedLevels) << count;

      dng_1d_table samplesOnly(count);
      samplesOnly.InitializeSubsampledOnThreads(DefaultAllocator(), curve);
      ASSERT_EQ(std::memcmp(serial.Table(), samplesOnly.Table(), (count + 2) * sizeof(float)), 0) << count;
    }
  }
  std::vector<uint16_t> tooFew(256);
  // Levels are accepted only in full; 256 entries are too few for the 65536 that the other calls
  // pass.
  EXPECT_RAISES(kErrorProgram, dng_1d_table().InitializeSubsampledOnThreads(DefaultAllocator(), curves[0], tooFew));
}

// Made a piece at a time straight from the curve, in any order, the levels are those of the whole table.
TEST(Table1D, PiecesOfLevelsFromTheCurveMatchTheTable) {
  const Formula wavy([](double x) { return x + 0.2 * std::sin(40 * x); });
  for (const auto& [count, pieces] : {std::pair{512u, 1u}, {4096, 16}, {4096, 4096}, {1 << 17, 64}}) {
    std::vector<uint16_t> whole(65536);
    dng_1d_table(wavy, count).Expand16(whole);
    std::vector<uint16_t> pieced(65536, 0x5A5A);
    // Runs from the last piece to the first, so no piece can lean on an earlier one. With 4096
    // pieces, each makes just 16 levels.
    for (uint32_t piece = pieces; piece-- > 0;) ExpandFunction16(wavy, pieced, piece, pieces, count);
    ASSERT_EQ(pieced, whole) << count << " in " << pieces;
  }
  std::vector<uint16_t> levels(65536);
  // Three doesn't divide 65536 evenly, and for 16 pieces the last valid index is 15.
  EXPECT_RAISES(kErrorProgram, ExpandFunction16(wavy, levels, 0, 3));
  EXPECT_RAISES(kErrorProgram, ExpandFunction16(wavy, levels, 16, 16));
}

TEST(SettingRange, NormalisationRoundTrips) {
  // The first two ranges have their neutral value at one end, so one side has no width to divide
  // by.
  for (const zv_setting_range range : {zv_setting_range{0, 0, 100}, {-50, 0, 0}, {0, 25, 100}}) {
    EXPECT_NEAR(NormaliseToRange(range.neutral, range), 0, 1e-12);
    for (double value = range.minimum; value <= range.maximum; value += 5) {
      EXPECT_NEAR(DenormaliseFromRange(NormaliseToRange(value, range), range), value, 1e-9);
    }
  }
  // A straight line from neutral to maximum would give 25 / 75, one third, so the mapping is not
  // linear when neutral lies off centre.
  EXPECT_NEAR(NormaliseToRange(50, {0, 25, 100}), 0.5, 1e-12);
}

TEST(SettingRange, AmountsEaseTowardTheEnds) {
  constexpr zv_setting_range kRange{-100, 0, 100};
  // Doubling -30 gives about -46 instead of -60, whereas halving 30 below is plain multiplication.
  EXPECT_NEAR(ScaleSettingValue(-30, kRange, 2), -60 / 1.3, 1e-9);
  EXPECT_NEAR(ScaleSettingValue(30, kRange, 0.5), 15, 1e-9);
  EXPECT_NEAR(BlendSettingValue(50, kRange, 100, kRange, 1), 100, 1e-9);
  EXPECT_NEAR(BlendSettingValue(20, kRange, -50, kRange, 1), -30, 1e-9);
  // Equal amounts of 50 give about 83, short of the limit, while opposite signs above simply add
  // up.
  EXPECT_NEAR(BlendSettingValue(50, kRange, 50, kRange, 1), 250 / 3.0, 1e-9);
}

TEST(Curves, InversesUndoTheirCurves) {
  for (const double x : {0.0, 0.001, 0.18, 0.7, 1.0}) {
    EXPECT_NEAR(LStarToY(YToLStar(x)), x, 1e-12);
    EXPECT_NEAR(ExpDecode100(LogEncode100(x)), x, 1e-12);
    EXPECT_NEAR(InverseQuadraticBendRepeated(CompressSignedValue(-x, 1.2), 1.2), -x, 1e-12);
    EXPECT_NEAR(InverseQuadraticInterpolate(QuadraticInterpolate(x, 2, 0.5, 0), 2, 0.5, 0), x, 1e-7);
  }
  // Lightness is scaled to 0 to 1 here, not the customary 0 to 100.
  EXPECT_NEAR(YToLStar(0.18), 0.49496, 1e-5);
  // Agrees with log10(1 + 99x) / 2: x = 1/11 gives 1 + 9 = 10, whose logarithm is 1.
  EXPECT_NEAR(LogEncode100(1 / 11.0), 0.5, 1e-12);
  // Hue runs round a circle of length 6: 5.5 - 0.5 = 5 wraps to -1.
  EXPECT_EQ(HueDifference(5.5F, 0.5F), -1);
}

TEST(Curves, SlopeCurveLeavesItsKneeSmoothly) {
  // The 0.5 passed below bounds both coordinates of the knee: slope 2 reaches y = 0.5 at x = 0.25,
  // slope 0.5 reaches x = 0.5 first.
  for (const auto& [slope, kneeX] : {std::pair(2.0, 0.25), {0.5, 0.5}}) {
    // Measures from the straight line's value at the knee, so a jump in height would spoil the
    // quotient as surely as a change of slope.
    EXPECT_NEAR((EvaluateSlopeCurve(kneeX + 1e-6, slope, 0.5) - kneeX * slope) / 1e-6, slope, 1e-4);
    EXPECT_DOUBLE_EQ(EvaluateSlopeCurve(1, slope, 0.5), 1);
  }
}

}  // namespace
