/*
 * Tests the single steps that colour transforms are built from: curves, matrices, Lab conversions
 * and interpolated grids, and the chain that joins and simplifies them. A step is run through its
 * Record, which HuxRunSteps applies to a row buffer indexed by channel and then by pixel; some
 * tests call the matrix and grid routines directly instead. Expected values are formulas or linear
 * functions that can be computed beside the step. Values outside 0..1, infinities and NaN get
 * special attention, because steps index tables with their inputs.
 */
#include <cmath>
#include <tuple>

#include "color/routines/routine_table.h"
#include "color/steps/connection_steps.h"
#include "color/steps/grid_step.h"
#include "color/steps/matrix_steps.h"
#include "color/steps/segmented_curve_step.h"
#include "color/steps/table_step.h"
#include "colors.h"

namespace test {
namespace {

// Runs a row of one pixel. Components the caller leaves out are 0, as are the unused places of the
// row.
std::array<float, 4> RunOn(const ICCEngineStep& step, std::array<float, 4> pixel) {
  HuxRowBuffer row{};
  for (uint32_t c = 0; c < 4; ++c) row[c][0] = pixel[c];
  const HuxStepRecord record = step.Record();
  HuxRunSteps(row, 1, {&record, 1});
  return {row[0][0], row[1][0], row[2][0], row[3][0]};
}

float Map(const ICCEngineStep& step, float x) { return RunOn(step, {x})[0]; }

// Needs a count of at least 2, since the last index is the divisor; the 1.0 keeps the division
// from being one of integers.
std::vector<uint16_t> PowerSamples(uint32_t count, double gamma) {
  std::vector<uint16_t> samples(count);
  for (uint32_t i = 0; i < count; ++i) samples[i] = RoundTo<uint16_t>(std::pow(i / (count - 1.0), gamma) * 65535);
  return samples;
}

TEST(Curves, GoOnBeyondTheirRangeAndInvert) {
  constexpr ICCCurveOptions kOver = {.fOverRange = true};
  // Each curve is paired with its own formula taken at 1.3. The extension past 1 is only close to
  // that formula, hence the wide tolerance below.
  const std::pair<ICCTableStep, double> curves[] = {
      {MakeGammaTableStep(0, 2.2, kOver), std::pow(1.3, 2.2)},
      {MakeGammaTableStep(0, 0.5, kOver), std::sqrt(1.3)},
      {MakeOffsetGammaStep(0, 2, 0.9, 0.05, 0.01, kOver), Square(0.9 * 1.3 + 0.05) + 0.01},
      {MakeSegmentedGammaStep(0, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}, kOver),
       std::pow(1.355 / 1.055, 2.4)},
      {MakeTableFromSamples(0, PowerSamples(256, 2), kOver), 1.3 * 1.3},
      {MakeTableFromSamples(0, PowerSamples(4096, 1), kOver), 1.3},
      {MakeScaleTableStep(0, 100, true), 130},
  };
  for (const auto& [curve, beyond] : curves) {
    SCOPED_TRACE(beyond);
    EXPECT_NEAR(Map(*curve, 1.3f), beyond, 0.05);
    // Below 0 a curve goes on as its own reflection through its value at 0. The offset gamma is
    // 0.0125 at 0 and 0.1781 at 0.4, so -0.4 gives 0.025 - 0.1781 = -0.1531.
    EXPECT_NEAR(Map(*curve, -0.4f), 2 * Map(*curve, 0) - Map(*curve, 0.4f), 1e-4);
    // Invert changes the step in place, and the original is still needed to produce the inputs of
    // its inverse.
    const ICCTableStep inverse = curve->CloneFor(0);
    inverse->Invert();
    for (const float x : {0.2f, 0.7f, 1.3f}) EXPECT_NEAR(Map(*inverse, Map(*curve, x)), x, 1e-3);
  }
}

TEST(Curves, HaveTheirSlopeLimitedOnlyInTheDeepestShadows) {
  const ICCTableStep curve = MakeGammaTableStep(0, 2.2, {.fRegularize = true});
  // At 0.01 the power curve would be about 0.00004, so the line of slope 1/32 takes over. At 0.1
  // the curve, at 0.0063, is already above the line's 0.0031 and stays as it is.
  EXPECT_NEAR(Map(*curve, 0.01f), 0.01 / 32, 1e-6);
  EXPECT_NEAR(Map(*curve, 0.1f), std::pow(0.1, 2.2), 1e-6);
  EXPECT_EQ(Map(*curve, 1), 1);
}

TEST(Curves, StayWithinTheirTables) {
  // A long table that is flat from its 31st entry on has no room for the second slope of the extension's fit.
  std::vector<uint16_t> early(65536, 65535);
  early[0] = 0;
  for (const bool overRange : {false, true}) {
    const ICCTableStep curves[] = {MakeGammaTableStep(0, 2, {overRange}), MakeTableFromSamples(0, early, {overRange})};
    for (const ICCTableStep& curve : curves) {
      curve->Invert();
      // A NaN fails both comparisons below, so without over-range even a NaN input has to give a
      // number within 0..1. With over-range the only demand is that the lookup comes back.
      for (const float x : {NAN, INFINITY, -1e30f, 1e30f}) {
        const float y = Map(*curve, x);
        EXPECT_TRUE(overRange || (y >= 0 && y <= 1));
      }
    }
  }
}

TEST(Curves, SegmentsMeetAtTheirBreakPoints) {
  using enum ICCMPECurveSegment::Kind;
  // Three break points make four segments, which are appended from left to right.
  ICCStepMPECurve curve(0, {0, 1, 2});
  curve.AppendSegment({kPower, {1, 2, 0, 5}});
  curve.AppendSegment({kSampled, {}, {0, 10, 30}});
  curve.AppendSegment({kLogarithm, {1, 1, 50, 0, 1}});
  // The fourth segment has no upper end over which samples could be spread. The refusal must leave
  // the curve as it was, because the exponential takes that place next.
  EXPECT_EQ(HuxResultOf([&] { curve.AppendSegment({kSampled, {}, {0, 1}}); }), HuxResult::kBadProfile);
  curve.AppendSegment({kExponential, {1, 2, 1, 0, 0}});
  // A break point belongs to the segment below it. At 1 the samples give 30, where the logarithm
  // would give 2.7; at 2 the logarithm gives log10(100) + 1 = 3, where the exponential would give
  // 4. At 0.75 the value is midway between 10 and 30.
  for (const auto& [x, y] : {std::pair(-1.0f, 3.0f), {0, 5}, {0.75f, 20}, {1, 30}, {2, 3}, {3, 8}})
    EXPECT_FLOAT_EQ(Map(curve, x), y);
}

TEST(Curves, EmitPostScript) {
  const std::string text = MakeScaleTableStep(0, 1, false)->EmitPostScript();
  // Entries go up by 1/256 with five decimals, ten to a line. The last before 1 is 255/256, or
  // 0.99609.
  EXPECT_TRUE(text.starts_with("{0 0.00391 0.00781 0.01172 0.01563 0.01953 0.02344 0.02734 0.03125 0.03516\n0.03906 "))
      << text;
  EXPECT_NE(text.find(" 0.99609 1}\ndup"), text.npos);
}

TEST(Steps, SimplifyingKeepsTheColors) {
  ICCStepChain chain;
  chain.Append(MakeGammaTableStep(0, 2, {})).Append(MakeScaleTableStep(1, 0.9, false));
  chain.Append(MakeTableFromSamples(0, PowerSamples(3000, 0.8), {})).Append(Make1toNCopyStep(1));
  chain.Append(MakeMatrixStep({{{0.5, 0, 0, 0.1}, {0, 0.7, 0.2, 0}, {0, 0.1, 0.8, 0}}}, false));
  // Going to Lab and back cancels out, and so does a black point step between equal points. These
  // give Simplify something to remove.
  chain.Append(MakeXYZToLabSteps(kFixedD50, false)).Append(MakeLabToLinearSteps(false));
  chain.Append(MakeBlackPointStep(1000, 1000, false)).Append(MakeLinearToXYZStep(kFixedD50, false));

  const std::array<float, 4> pixel = {0.6f, 0.4f, 0.3f};
  const auto before = RunSteps(chain.Steps(), pixel);
  // A square followed by a power of 0.8 makes 0.6 ^ 1.6; the first matrix row then halves it and
  // adds 0.1.
  EXPECT_NEAR(before[0], 0.5 * std::pow(0.6, 1.6) + 0.1, 1e-3);
  const size_t count = chain.Steps().size();
  chain.Simplify();
  EXPECT_LE(chain.Steps().size(), count - 5);
  for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(RunSteps(chain.Steps(), pixel)[c], before[c], 1e-5);

  // Four rows of two factors come first, then four offsets. The last output is 2 - 3 + 10 = 9.
  EXPECT_EQ(RunOn(*MakeQxPMatrixStep(4, 2, {1, 0, 0, 1, 1, 1, 1, -1, 0, 0, 0, 10}), {2, 3}),
            (std::array<float, 4>{2, 3, 5, 9}));
}

TEST(Steps, LabConversionsTakeTheirSinglePrecisionConstants) {
  using enum HuxMatrixBlock::Form;
  using Pixel = std::array<float, 3>;
  // Into Lab, L is held below 1 only. Out of it, 0.625 (b - 0.5) 1.4848 and 0.625 (a - 0.5) 0.59392005 in floats.
  const std::tuple<HuxMatrixBlock::Form, Pixel, Pixel> cases[] = {
      {kToLab, {0.5f, 0.5f, 0.5f}, {0.8f, 0.5f, 0.5f}},
      {kToLab, {0.5f, -0.1f, 0.5f}, {-0.1f * 1.6f, 1, 0}},
      {kFromLab, {0.8f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
      {kFromLab, {2, 0.5f, 0.5f}, {1, 1.25f, 1}},
      {kFromLab, {1.5f, 0.5f, 1.5f}, {0.9375f, 0.9375f, (1.5f - 1.4848f) * 0.625f}},
      {kFromLab, {0.25f, 1.5f, 0.5f}, {(0.59392005f + 0.25f) * 0.625f, 0.15625f, 0.15625f}},
  };
  for (const auto& [form, pixel, expected] : cases) {
    HuxRowBuffer row{};
    for (uint32_t c = 0; c < 3; ++c) row[c][0] = pixel[c];
    HuxRoutines().RunMatrix(row, 1, {form});
    // Compared without tolerance. The expected values are float expressions grouped as the
    // conversion groups them, and another grouping could change the last bit.
    EXPECT_EQ((Pixel{row[0][0], row[1][0], row[2][0]}), expected) << pixel[0] << " " << pixel[1] << " " << pixel[2];
  }
}

TEST(Grids, ReproduceALinearFunctionWithEitherSetOfRoutines) {
  for (const auto& [space, outputs] : {std::pair(HuxSpace::kRGB, 3u),
                                       {HuxSpace::kLab, 5},
                                       {HuxSpace::kCMYK, 1},
                                       {MulticolorSpace(2), 4},
                                       {MulticolorSpace(5), 3}}) {
    const HuxGridShape shape = {space, ChannelsOfSpace(space), outputs, {3, 5, 4, 2, 3}};
    const auto weight = [&](uint32_t input, uint32_t output) {
      // A weight is at most 1 / fInputs, so the weighted sum stays within 0..1 and fits the 16-bit
      // samples.
      return (1 + (input + 2 * output) % 3) / (3.0 * shape.fInputs);
    };
    std::vector<uint16_t> words;
    std::vector<float> reals;
    for (uint32_t i = 0; i < GridSampleCount(shape); ++i) {
      double value = 0;
      // Splits the node number into a position per input, the last input varying fastest. On a
      // grid of 3 by 5 by 4, node 7 is at 0, 1, 3.
      for (uint32_t k = shape.fInputs, node = i / outputs; k-- > 0; node /= shape.fPoints[k]) {
        value += weight(k, i % outputs) * (node % shape.fPoints[k]) / (shape.fPoints[k] - 1);
      }
      words.push_back(RoundTo<uint16_t>(value * 65535));
      reals.push_back(value);
    }

    const auto colors = RandomColors(shape.fInputs, 100);
    for (const ICCStepMDTable& grid : {ICCStepMDTable(shape, words, false), ICCStepMDTable(shape, reals)}) {
      HuxRowBuffer portable{};
      for (size_t i = 0; i < colors.size(); ++i) portable[i % shape.fInputs][i / shape.fInputs] = colors[i];
      // Two more pixels after the 100 that are checked. Their results are not looked at; they must
      // only leave the run and the other pixels undisturbed.
      portable[0][100] = NAN;
      portable[1][101] = 1e30f;
      // Copied before the first run, as the routines write their outputs over the inputs.
      HuxRowBuffer vector = portable;
      HuxRunGrid(portable, 102, std::get<HuxGridBlock>(grid.Record()));
      HuxRunGridVector(vector, 102, std::get<HuxGridBlock>(grid.Record()));
      for (uint32_t i = 0; i < 100 * outputs; ++i) {
        double expected = 0;
        for (uint32_t k = 0; k < shape.fInputs; ++k)
          expected += weight(k, i % outputs) * colors[i / outputs * shape.fInputs + k];
        // Interpolation reproduces a linear function, so little more than the rounding to 16 bits
        // remains, whose step is about 0.000015.
        ASSERT_NEAR(portable[i % outputs][i / outputs], expected, 2e-5);
        // The vector routine must match the portable one exactly, so that colours do not depend on
        // which of them runs.
        ASSERT_EQ(vector[i % outputs][i / outputs], portable[i % outputs][i / outputs]);
      }
    }
  }
}

// A table of floats takes its inputs into 0..1, and one that is not a number as 0, where an unclamped table of 16-bit
// samples continues its edge cells.
TEST(Grids, OfFloatsClampTheirInputsWhereOthersMayContinueTheirEdgeCells) {
  // Each output is its input, on a grid that tetrahedra would not take.
  const HuxGridShape shape = {HuxSpace::kNone, 3, 3, {3, 4, 2}};
  std::vector<float> reals;
  std::vector<uint16_t> words;
  for (uint32_t node = 0; node < 3 * 4 * 2; ++node) {
    // The grid has 3 by 4 by 2 points. Node 13 is at 1, 2, 1 and holds 0.5, 2/3 and 1.
    const uint32_t position[] = {node / 8, node / 2 % 4, node % 2};
    for (uint32_t k = 0; k < 3; ++k) {
      reals.push_back(static_cast<float>(position[k]) / static_cast<float>(shape.fPoints[k] - 1));
      words.push_back(RoundTo<uint16_t>(reals.back() * 65535));
    }
  }
  const std::array<float, 4> beyond = {1.25f, -0.25f, 0.5f}, farther = {-0.5f, 2, 1.1f}, undefined = {NAN, 0.5f, 0.25f};
  for (const auto& pixel : {beyond, farther, undefined}) {
    const auto floats = RunOn(ICCStepMDTable(shape, reals), pixel);
    const auto continued = RunOn(ICCStepMDTable(shape, words, false), pixel);
    const auto pinned = RunOn(ICCStepMDTable(shape, words, true), pixel);
    for (size_t k = 0; k < 3; ++k) {
      const float clamped = std::isnan(pixel[k]) ? 0 : Clamp01(pixel[k]);
      EXPECT_NEAR(floats[k], clamped, 1e-6) << k;
      EXPECT_NEAR(pinned[k], clamped, 1e-6) << k;
      // Only the first component is ever NaN, so this passes over that whole pixel for the table
      // that continues; the two clamping tables are checked on it as well.
      if (!std::isnan(pixel[0])) {
        EXPECT_NEAR(continued[k], pixel[k], 2e-5) << k;
      }
    }
  }
}

}  // namespace
}  // namespace test
