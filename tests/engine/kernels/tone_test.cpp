/*
 * Checks the tone kernels in three ways: against formulas written out in the tests, against their
 * portable forms to the bit, and, for the kernels on 16-bit levels, against the float kernels that
 * do the same step. ExposureCases, ExposureSource and LevelsWithTies supply parameters and images
 * that several tests share. The kernels are called through global tables, so a test that installs
 * another level with SetupKernelSuite has to put the default back before it ends, or later tests
 * run on the wrong forms.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/kernels/expect.h"
#include "foundation/math/matrix.h"
#include "kernels/kernel_setup.h"
#include "kernels/support/curve.h"
#include "kernels/support/logarithm.h"
#include "kernels/tone/dehaze.h"
#include "kernels/tone/exposure.h"
#include "kernels/tone/grain.h"
#include "kernels/tone/tone_map.h"
#include "kernels/tone/vignette.h"
#include "support/raises.h"

namespace test {
namespace {

// Compares whole buffers, margins included, so it catches a stray write as well as a wrong sample.
// Unlike ==, it tells -0 from 0 and accepts NaNs with equal bits. Both images must have the same
// size and plane count, since the length is taken from `actual` alone.
bool SameBits(Samples<float>& actual, Samples<float>& expected) {
  return std::memcmp(actual.All().data(), expected.All().data(), actual.All().size() * sizeof(float)) == 0;
}

TEST(KernelPowers, AgreeWithTheLibrary) {
  for (float x = -120; x < 120; x += 0.173f) {
    const float power = std::exp2(x);
    ASSERT_NEAR(portable::Exp2(x) / power, 1, 3e-7) << x;
    ASSERT_NEAR(FastExp2(x) / power, 1, 3e-3) << x;
    ASSERT_FLOAT_EQ(portable::Log2(power), std::log2(power)) << x;
  }
  // These values fit 1 - 2^-x, mirrored for negative x and with the size of x held at 16: 1 gives
  // 0.5, and -99 gives -(1 - 2^-16). NaN ends at the upper limit instead of spreading.
  EXPECT_EQ(Exp2Rolloff(0), 0);
  EXPECT_EQ(Exp2Rolloff(1), 0.5f);
  EXPECT_EQ(Exp2Rolloff(-99), 0x1p-16f - 1);
  EXPECT_EQ(Exp2Rolloff(kNaN), 1 - 0x1p-16f);
}

TEST(ExposureKernels, ClippingKeepsTheMiddleChannelInItsPlace) {
  auto image = Flat<float, 3>({0.5f, 1, 0.25f});
  // Gained, the pixel is 1, 2, 0.5. The top comes down to 1 and the bottom stays, so the middle, a
  // third of the way up the old span, lands at 0.5 + 0.5 / 3 = 2/3.
  gExposureKernels.ExposureHighlights32(image, kPatch, {.fGain = 2});
  EXPECT_TRUE(IsFlat(image, {2.0 / 3, 1, 0.5}, 1e-6));

  auto src = Random<float>(3);
  src(0, 0) = 2;
  image = src;
  gExposureKernels.ExposureHighlights32(image, kPatch, {});
  for (int k = 0; k < 3; ++k) image(0, 0, k) = src(0, 0, k);
  EXPECT_TRUE(SameImage(image, src));
}

TEST(ExposureKernels, ApplyTheirCurvesInOrder) {
  const auto ease = [](double v) { return v * (2 - v); };
  const auto dim = [](double v) { return 0.8 * v * v; };
  const auto easeTable = TableOf(ease), dimTable = TableOf(dim);
  const ExposureParams params{1e-6f, 1.5f, 2, 0.8f, &easeTable, 3};
  const ExposureCurves curves{&dimTable, {&easeTable, &dimTable, &easeTable}, &easeTable};
  auto src = Random<float>(3), image = src, masked = src;
  gExposureKernels.ExposureCurves32(image, kPatch, params, curves);
  EXPECT_TRUE(HoldsPixels(
      image,
      [&](int y, int x) {
        // The gain of 1.5 and the knee of 2 make k = 3v; then come compression, held at 1, the
        // roll-off and the lift. For v = 0.2, k is 0.6, compression gives 0.328, ease 0.549 and
        // the lift 0.751. The lift leaves 0 and 1 where they are.
        const auto shape = [&](double v) {
          const double k = 3 * v, rolled = ease(std::min(k / (k + 1) * (k / 0.8 + 1) / 2, 1.0));
          return std::sqrt(rolled * rolled * 3 / (2 * rolled * rolled + 1));
        };
        const auto [low, high] = std::minmax({src(y, x, 0), src(y, x, 1), src(y, x, 2)});
        std::array<double, 3> c;
        // The curve shapes the lowest and highest channels, and the middle one keeps its share of
        // the span between them. A pixel of three equal channels would divide 0 by 0 here, so this
        // check needs a source without such pixels.
        for (int k = 0; k < 3; ++k) c[k] = std::lerp(shape(low), shape(high), (src(y, x, k) - low) / (high - low));
        // Scales the channels by one factor, taken from a mean in which green counts twice. The
        // mean must be found before the loop changes c.
        const auto byMean = [&](auto curve) {
          const double mean = (c[0] + 2 * c[1] + c[2]) / 4;
          for (double& v : c) v = std::min(v * curve(mean) / mean, 1.0);
        };
        byMean(dim);
        c = {ease(c[0]), dim(c[1]), ease(c[2])};
        byMean(ease);
        return c;
      },
      1e-5));

  // Half the gain with a mask of 0.25 has to give the unmasked result, so a mask sample of 0.25
  // stands for a doubling. `masked` still holds the source at this point.
  ExposureParams darker = params;
  darker.fGain /= 2;
  Samples<float> oneStop(kPatch, 1, 0.25f);
  gExposureKernels.ExposureCurvesMasked32(masked, oneStop, kPatch, darker, curves);
  EXPECT_TRUE(SameImage(masked, image));
  EXPECT_RAISES(kErrorProgram, gExposureKernels.ExposureCurvesMasked32(masked, {}, kPatch, params, curves));
}

// Without other curves the means' curves take a shorter way, where a run that the gain takes above 1 is limited first.
TEST(ExposureKernels, CurvesOfTheMeanAloneScaleEveryChannel) {
  const auto ease = [](double v) { return v * (2 - v); };
  const auto dim = [](double v) { return 0.8 * v * v; };
  const auto easeTable = TableOf(ease), dimTable = TableOf(dim);
  // The first row stays below 1 when gained; in the second most runs come above it.
  auto src = Random<float>(3, 7, {2, 300});
  for (int x = 0; x < 300; ++x) {
    for (int k = 0; k < 3; ++k) src(0, x, k) *= 0.8f;
  }
  for (const bool withWhites : {false, true}) {
    SCOPED_TRACE(withWhites);
    auto image = src;
    gExposureKernels.ExposureCurves32(image, src.Size(), {.fGain = 1.1f},
                                      {.fWhites = withWhites ? &dimTable : nullptr, .fBlackLift = &easeTable});
    EXPECT_TRUE(HoldsPixels(
        image,
        [&](int y, int x) {
          std::array<double, 3> c;
          for (int k = 0; k < 3; ++k) c[k] = 1.1 * src(y, x, k);
          const auto [low, high] = std::minmax({c[0], c[1], c[2]});
          // Gained channels of 0.55, 1.1 and 0.88 become 0.55, 1 and 0.82: the middle one lies 0.6
          // of the way up the old span and keeps that share of the new one.
          if (high > 1) {
            const double middle = c[0] + c[1] + c[2] - low - high;
            const double limited = std::lerp(low, 1.0, (middle - low) / (high - low));
            for (double& v : c) v = v == high ? 1 : v == low ? low : limited;
          }
          const auto byMean = [&](auto curve, double ceiling) {
            const double mean = (c[0] + 2 * c[1] + c[2]) / 4;
            for (double& v : c) v = std::min(v * curve(mean) / mean, ceiling);
          };
          // The whites' step needs no ceiling: with channels at most 1, dim(mean) / mean is 0.8 *
          // mean, at most 0.8, so nothing can rise above 1.
          if (withWhites) byMean(dim, INFINITY);
          byMean(ease, 1);
          return c;
        },
        1e-5));
  }
}

/// Rows of three runs, the last one short, with ties between channels, negative samples, and runs that are wholly
/// below 1 or partly above it, as the kernels pass over them in different ways.
Samples<float> ExposureSource() {
  constexpr AreaSize kRows{4, 600};
  Samples<float> image(kRows, 3);
  image.Randomize(-0.1, 2.5, 11);
  // Scaled by 0.3, this part of row 0 stays at or below 0.75, so a gain has to pass 4/3 before
  // anything in it needs limiting.
  for (int x = -Samples<float>::kMargin; x < 300; ++x) {
    for (int k = 0; k < 3; ++k) image(0, x, k) *= 0.3f;
  }
  // Red and blue tie here, and all three channels in the next line, which tests how equal ranks
  // are told apart and what a span of 0 does.
  for (int x = 0; x < 600; x += 7) image(1, x, 2) = image(1, x, 0);
  for (int x = 3; x < 600; x += 11) image(2, x, 1) = image(2, x, 2) = image(2, x, 0);
  return image;
}

struct ExposureCase {
  const char* name;
  ExposureParams params;
  ExposureCurves curves;
};

/// Each way through the exposure's steps, with each step last in turn.
std::vector<ExposureCase> ExposureCases() {
  // Static, because the returned cases point at these tables and are used after the function has
  // ended.
  static const auto ease = TableOf([](double v) { return v * (2 - v); });
  static const auto dim = TableOf([](double v) { return 0.8 * v * v; });
  const std::array<const dng_1d_table*, 3> channels{&ease, &dim, &ease};
  return {
      {"gain alone", {.fGain = 1}, {}},
      {"brighter", {.fGain = 1.7f}, {}},
      {"compressed", {1e-6f, 1.3f, 2, 0.8f}, {}},
      {"lifted", {1e-6f, 1, 1, 1, nullptr, 2}, {}},
      {"rolled off", {1e-6f, 1.3f, 2, 1, &ease}, {}},
      {"whites", {.fGain = 1.2f}, {.fWhites = &dim}},
      {"whites alone at a gain of 1", {.fGain = 1}, {.fWhites = &dim}},
      {"channels", {.fGain = 1}, {.fChannels = channels}},
      {"black lift", {.fGain = 1}, {.fBlackLift = &ease}},
      {"whites and black lift", {.fGain = 1.1f}, {.fWhites = &dim, .fBlackLift = &ease}},
      {"whites and channels", {1e-6f, 1.3f, 2, 1, &ease}, {.fWhites = &dim, .fChannels = channels}},
      {"everything", {1e-6f, 1.5f, 3, 0.7f, &ease, 2}, {&dim, channels, &ease}},
  };
}

TEST(ExposureKernels, EveryFormGivesThePortableResultToTheBit) {
  Samples<float> src = ExposureSource();
  Samples<float> mask(src.Size());
  mask.Randomize(-0.3, 0.3, 5);
  for (const auto& [name, params, withCurves] : ExposureCases()) {
    SCOPED_TRACE(name);
    Samples<float> actual = src, expected = src;
    if (!withCurves.fWhites) {
      gExposureKernels.ExposureHighlights32(actual, src.Size(), params);
      portable::ExposureHighlights32(expected, src.Size(), params);
      EXPECT_TRUE(SameBits(actual, expected));
    }
    actual = expected = src;
    gExposureKernels.ExposureCurves32(actual, src.Size(), params, withCurves);
    portable::ExposureCurves32(expected, src.Size(), params, withCurves);
    EXPECT_TRUE(SameBits(actual, expected));
    actual = expected = src;
    gExposureKernels.ExposureCurvesMasked32(actual, mask, src.Size(), params, withCurves);
    portable::ExposureCurvesMasked32(expected, mask, src.Size(), params, withCurves);
    EXPECT_TRUE(SameBits(actual, expected));
  }
}

TEST(ExposureKernels, OnLevelsConvertAsThePipeWould) {
  auto src = Random<uint16_t>(3, 13, {3, 300});
  Visit(src.Size(), [&](int y, int x) {
    if (y == 0) src(y, x, x % 3) /= 8;
    if (x % 7 == 0) src(y, x, 2) = src(y, x, 0);
    if (x % 11 == 0) src(y, x, 1) = src(y, x, 2) = src(y, x, 0);
    if (x % 13 == 0) src(y, x, x % 3) = x % 2 ? 65535 : 0;
  });
  for (const auto& [name, params, curves] : ExposureCases()) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ConvertsAsItGoes(
        src,
        [&](const Levels16& levels, AreaSize size) { gExposureKernels.ExposureCurves16(levels, size, params, curves); },
        [&](PlaneSet<float, 3> image, AreaSize size) {
          gExposureKernels.ExposureCurves32(image, size, params, curves);
        }));
    EXPECT_TRUE(ConvertsAsItGoes(
        src,
        [&](const Levels16& levels, AreaSize size) { gExposureKernels.ExposureHighlights16(levels, size, params); },
        [&](PlaneSet<float, 3> image, AreaSize size) { gExposureKernels.ExposureHighlights32(image, size, params); }));
  }
}

/// Random levels with pixels whose channels meet, and channels at black and at white.
Samples<uint16_t> LevelsWithTies() {
  auto src = Random<uint16_t>(3, 17, {3, 300});
  Visit(src.Size(), [&](int y, int x) {
    if (x % 7 == 0) src(y, x, 2) = src(y, x, 0);
    if (x % 11 == 0) src(y, x, 1) = src(y, x, 2) = src(y, x, 0);
    if (x % 13 == 0) src(y, x, x % 3) = x % 2 ? 65535 : 0;
  });
  return src;
}

TEST(ExposureKernels, RollOffByLevelGivesTheSamplesOfTheCurve) {
  const auto ease = TableOf([](double v) { return v * (2 - v); });
  auto src = LevelsWithTies();
  for (const float gain : {1.0f, 0.8f, 0x1p-20f}) {
    SCOPED_TRACE(gain);
    const ExposureParams params{1e-6f, gain, 2, 1, &ease};
    // In pieces of cells, each with only its own samples, as the stage makes them; uneven, so that some end within
    // the levels that a gain below 1 reaches and some beyond.
    std::vector<float> rolledOff(65536, NAN);
    const auto intervals = static_cast<int32_t>(ease.Count());
    for (const auto& [first, end] : {std::pair{0, 1}, {1, 1000}, {1000, 3000}, {3000, 4095}, {4095, intervals}}) {
      // Copies the samples from `first` through `end`, as the last cell interpolates towards the
      // sample at its end; the final piece takes one more. The copy holds nothing beyond that, so
      // a read past a piece's own samples leaves the buffer.
      std::vector<float> own(ease.Table() + first, ease.Table() + end + (end == intervals ? 2 : 1));
      gExposureKernels.ExpandRollOff32(gain, {own.data(), ease.Count()}, first, end, rolledOff.data());
    }
    EXPECT_EQ(std::ranges::count_if(rolledOff, [](float v) { return std::isnan(v); }), 0);
    // Level 32768 is about 0.5, so a gain of 0.8 gives 0.4 * 1.6 = 0.64.
    const double half = 0.5 * gain;
    EXPECT_NEAR(rolledOff[32768], half * (2 - half), 1e-4);
    for (const bool toSigned : {false, true}) {
      // The two outputs start from different values, 0 and 7, so a sample that both kernels skip
      // shows up as a difference.
      Samples<uint16_t> expected(src.Size(), 3), actual(src.Size(), 3, 7);
      // Flipping the top bit of a 16-bit level gives the same bits as subtracting 32768, the
      // signed form.
      const uint16_t flip = toSigned ? 0x8000 : 0;
      gExposureKernels.ExposureHighlights16({src, expected, 0, flip}, src.Size(), params);
      gExposureKernels.ExposureRolledOff16({src, actual, 0, flip}, src.Size(), params, rolledOff.data());
      EXPECT_TRUE(SameImage(actual, expected));
    }
  }
}

TEST(ExposureKernels, CompressionByLevelGivesTheSamplesOfTheCurves) {
  auto src = LevelsWithTies();
  // Compression alone, with the gain of the whites' moves, a lower gain and knee, and a gain far below 1.
  for (const ExposureParams params : {ExposureParams{1e-6f, 1, 1, 0.2f}, ExposureParams{1e-6f, 0.8f, 0.5f, 0.7f},
                                      ExposureParams{1e-6f, 0x1p-20f, 1, 0.3f}}) {
    SCOPED_TRACE(params.fGain);
    for (const uint16_t flip : {0, 0x8000}) {
      Samples<uint16_t> expected(src.Size(), 3), actual(src.Size(), 3, 7);
      gExposureKernels.ExposureCurves16({src, expected, 0, flip}, src.Size(), params, {});
      gExposureKernels.ExposureCompressed16({src, actual, 0, flip}, src.Size(), params);
      EXPECT_TRUE(SameImage(actual, expected));
    }
  }
}

/// Exposure as the ranks of each pixel take it, a step at a time: the gain, the limit to 1 where a channel is above it,
/// the roll-off of both ends, the middle channel keeping its share of the span at each step, and then each channel
/// the new value of its rank.
void ExposeByRanks(Samples<float>& image, float gain, const dng_1d_table* rolloff, float minSpan) {
  const portable::Curve curve(rolloff);
  const auto moveEnds = [&](float& low, float& middle, float& high, auto function) {
    const float newLow = function(low), newHigh = function(high);
    // Needs the old ends, so it comes before they are replaced. A positive minSpan keeps a pixel
    // of equal channels from dividing by 0; its share is then 0.
    middle = Lerp(newLow, newHigh, (middle - low) / std::max(high - low, minSpan));
    low = newLow;
    high = newHigh;
  };
  for (int y = 0; y < int(image.Size().fRows); ++y) {
    for (int x = 0; x < int(image.Size().fCols); ++x) {
      const std::array<float, 3> gained{gain * image(y, x, 0), gain * image(y, x, 1), gain * image(y, x, 2)};
      const auto [r, g, b] = gained;
      const float oldLow = std::min({r, g, b}), oldHigh = std::max({r, g, b});
      // The median without sorting: for 0.2, 0.9 and 0.5 it is max(0.2, min(0.9, 0.5)) = 0.5.
      float low = oldLow, high = oldHigh, middle = std::max(std::min(r, g), std::min(std::max(r, g), b));
      // Ends of 0.4 and 1.6 with 1 between them become 0.4 and 1 with 0.7. Pixels that do not pass
      // 1 must skip this step, since even a move that changes neither end could round the middle
      // differently.
      if (high > 1) moveEnds(low, middle, high, [](float v) { return std::min(v, 1.0f); });
      if (curve) moveEnds(low, middle, high, curve);
      // Ranks are found by comparing with the ends as they were before the curves, which is why
      // oldLow and oldHigh are kept. Exact equality works because the ends are copies of channels,
      // and channels that tie get the same value.
      for (int k = 0; k < 3; ++k) image(y, x, k) = gained[k] == oldHigh ? high : gained[k] == oldLow ? low : middle;
    }
  }
}

// Without compression or lift, exposure takes shorter ways than the general one, which must come to the same samples.
TEST(ExposureKernels, GainLimitAndRollOffEachPixelByItsRanks) {
  const Samples<float> src = ExposureSource();
  const auto rolloff = TableOf([](double v) { return v * (2 - v); });
  for (const auto& [name, highlights, curves] :
       {std::tuple("vector", gExposureKernels.ExposureHighlights32, gExposureKernels.ExposureCurves32),
        std::tuple("portable", &portable::ExposureHighlights32, &portable::ExposureCurves32)}) {
    for (const dng_1d_table* curve : {static_cast<const dng_1d_table*>(nullptr), &rolloff}) {
      for (const float gain : {0.6f, 1.0f, 1.7f}) {
        SCOPED_TRACE(testing::Message() << name << ", gain " << gain << (curve ? ", rolled off" : ""));
        const ExposureParams params{.fGain = gain, .fKnee = 2, .fRolloff = curve};
        Samples<float> expected = src, byHighlights = src, byCurves = src;
        ExposeByRanks(expected, gain, curve, params.fMinSpan);
        highlights(byHighlights, src.Size(), params);
        curves(byCurves, src.Size(), params, {});
        EXPECT_TRUE(SameBits(byHighlights, expected));
        EXPECT_TRUE(SameBits(byCurves, expected));
      }
    }
  }
}

// The two segments of fPosition and of fBase meet at fMid: at -2, 0.2 * -2 + 0.9 and 0.3 * -2 +
// 1.1 are both 0.5, and the two bases are both -2. Changing one slope alone would open a step
// there.
constexpr ToneMapParams kToneMap{.fLogOffset = 1e-4f,
                                 .fBlackLog = -5,
                                 .fMid = -2,
                                 .fAmountA = 0.6f,
                                 .fAmountB = -1.4f,
                                 .fStrength = 0.5f,
                                 .fLift = 0.7f,
                                 .fPosition = {{0.2f, 0.9f}, {0.3f, 1.1f}},
                                 .fBase = {{0.9f, -0.2f}, {0.8f, -0.4f}},
                                 .fFade = 0.5f,
                                 .fFloor = 1e-6f};

// Restates the tone map in double precision for kToneMap, whose values are written in as
// constants, so a change to one must be made in the other too. It returns the factor that takes
// the old luminance to the new one.
double ToneMapGain(const Color& c, double z) {
  const double luminance = 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2], level = std::log2(luminance + 1e-4);
  const double detail = (level + z - (level > -2 ? 0.8 * level - 0.4 : 0.9 * level - 0.2)) * 0.5;
  const double q = std::clamp(level > -2 ? 0.3 * level + 1.1 : 0.2 * level + 0.9, 0.0, 1.0), r = 1 - q;
  // The amounts 0.6 and -1.4 sum to -0.8; divided by the larger size, 1.4, and multiplied by fLift
  // that makes -0.4.
  const double lift = -0.8 / 1.4 * 0.7, q8 = std::pow(q, 8), r8 = std::pow(r, 8);
  double change = (r * lift + std::max(z, 0.0)) * 0.6 * (1 - r8 / 2) +
                  (q * lift * 1.4 + std::min(z, 0.0)) * (1 - q8 / 4) + (1 - (detail < 0 ? q8 : r8)) * detail;
  // Eases the change out near the end it moves towards, 0 above and -5 below. With a change of 1
  // at level -1, nearness is 0.5 and 0.75 of the change is left; at level -2 or lower it stays
  // whole.
  const double nearness = change > 0 ? level / (2 * change) + 1 : (level + 5) / (2 * change) + 1;
  change *= 1 - std::pow(std::clamp(nearness, 0.0, 1.0), 2);
  return (std::exp2(level + change) - 1e-4) / luminance;
}

TEST(ToneMapKernels, FollowTheirFormula) {
  auto src = Random<float>(3), offsets = Samples<float>(kPatch).Randomize(-2, 2, 2);
  Visit(kPatch, [&](int y, int x) {
    for (int k = 0; k < 3; ++k) src(y, x, k) /= 1 << y;
  });
  auto image = src, local = src, mask = src, guided = src;
  gToneMapKernels.ToneMapApply32(image, offsets, {}, kPatch, kToneMap);
  EXPECT_TRUE(
      Holds(image, [&](int y, int x) { return src(y, x) * ToneMapGain(src.Pixel(y, x), offsets(y, x)); }, 2e-6));

  // Levels that the guides' kernel found with the same offset give the very samples.
  Samples<float> levels(kPatch);
  gToneMapKernels.ToneGuides32(src.From(0), levels[0], kPatch, src.From(0), levels[0], {}, {1, kToneMap.fLogOffset});
  gToneMapKernels.ToneMapApply32(guided, offsets, levels[0], kPatch, kToneMap);
  EXPECT_TRUE(SameImage(guided, image, 0));

  // A local amount of 1 adds 1.
  ToneMapParams lower = kToneMap;
  // The local amounts of 1 restore what is taken off here. Subtracting 1 and adding it back may
  // round, so the result is held to a tolerance and not to equal samples.
  lower.fAmountA -= 1;
  lower.fStrength -= 1;
  Samples<float> ones(kPatch, 1, 1);
  gToneMapKernels.ToneMapApplyLocal32(local, offsets, kPatch, lower, {ones, {}, ones}, false);
  EXPECT_TRUE(SameImage(local, image, 2e-6));
  // With the last flag set, the third plane receives the luminance of the result, held at 1, in
  // place of blue.
  gToneMapKernels.ToneMapApplyLocal32(mask, offsets, kPatch, kToneMap, {}, true);
  EXPECT_TRUE(Holds(
      mask[2], kPatch,
      [&](int y, int x) { return std::min(0.3 * image(y, x, 0) + 0.59 * image(y, x, 1) + 0.11 * image(y, x, 2), 1.0); },
      2e-6));
}

// The global map leaves out the terms that its amounts make nothing of; the local one, given no local amounts, takes
// every term, and on pixels that are not negative must give the same bits, whatever the offsets.
TEST(ToneMapKernels, TermsLeftOutByTheAmountsChangeNoBit) {
  const struct {
    const char* name;
    float a, b, strength, fade;
  } kCases[] = {
      {"shadows", 0.5f, 0, 0, 0.5f},
      {"darker shadows", -0.4f, 0, 0, 0.5f},
      {"highlights", 0, 0.7f, 0, 0.5f},
      {"darker highlights", 0, -0.7f, 0, 0.5f},
      {"darker, not faded", 0, -0.7f, 0, 0},
      {"clarity", 0, 0, 0.8f, 0.5f},
      {"less clarity", 0.3f, 0.4f, -0.5f, 0.5f},
      {"everything", 0.6f, -1.4f, 0.5f, 0.5f},
  };
  constexpr AreaSize kSize{30, 300};
  auto src = Random<float>(3, 7, kSize);
  Visit(kSize, [&](int y, int x) {
    // Shifts of up to 23 carry the samples far below fBlackLog; rows 24 to 29 start again from
    // full brightness.
    for (int k = 0; k < 3; ++k) src(y, x, k) /= static_cast<float>(1 << (y % 24));
  });
  auto offsets = Samples<float>(kSize).Randomize(-3, 3, 8);
  const float kSpecial[] = {0, -0.0f, kInfinity, -kInfinity, kNaN, 1e30f, -1e30f};
  // Puts one special offset in each of the first seven rows, three columns apart. With an infinity
  // or NaN, a term multiplied by an amount of 0 does not vanish, so this is where leaving the term
  // out could change bits.
  for (int i = 0; i < std::ssize(kSpecial); ++i) offsets(i % kSize.fRows, 3 * i) = kSpecial[i];
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ToneMapParams params = kToneMap;
    std::tie(params.fAmountA, params.fAmountB, params.fStrength, params.fFade) =
        std::tuple(c.a, c.b, c.strength, c.fade);
    auto expected = src, actual = src, plain = src;
    portable::ToneMapApplyLocal32(expected, offsets, kSize, params, {}, false);
    gToneMapKernels.ToneMapApply32(actual, offsets, {}, kSize, params);
    portable::ToneMapApply32(plain, offsets, {}, kSize, params);
    EXPECT_TRUE(SameBits(actual, expected));
    EXPECT_TRUE(SameBits(plain, expected));
  }
}

// Where the exposure after the map only limits, the map limits as it goes: the moves of the shadows and highlights.
TEST(ToneMapKernels, LimitedOnLevelsConvertAsThePipeWould) {
  const Samples<uint16_t> src = LevelsWithTies();
  auto offsets = Samples<float>(src.Size()).Randomize(-2, 2, 3);
  const ExposureParams limit{.fMinSpan = 1e-6f, .fGain = 1};
  ToneMapParams highlights = kToneMap, shadows = kToneMap;
  highlights.fAmountA = highlights.fStrength = 0;
  highlights.fAmountB = 1;
  shadows.fAmountB = shadows.fStrength = 0;
  for (const ToneMapParams& params : {kToneMap, highlights, shadows}) {
    // Counts pixels that the map puts above 1; without them the limit would have nothing to do and
    // the comparison would prove little.
    int32_t aboveOne = 0;
    EXPECT_TRUE(ConvertsAsItGoes(
        src,
        [&](const Levels16& levels, AreaSize size) {
          gToneMapKernels.ToneMapApplyLimited16(levels, offsets, {}, size, params, limit.fMinSpan);
        },
        [&](PlaneSet<float, 3> image, AreaSize size) {
          gToneMapKernels.ToneMapApply32(image, offsets, {}, size, params);
          Visit(size,
                [&](int y, int x) { aboveOne += std::max({image[0](y, x), image[1](y, x), image[2](y, x)}) > 1; });
          gExposureKernels.ExposureHighlights32(image, size, limit);
        }));
    EXPECT_GT(aboveOne, 0);
  }
}

TEST(ToneMapKernels, UpsamplingWeighsTapsByPhaseAndGuide) {
  auto guide = Samples<float>(kPatch).Randomize(0, 6), reduced = Samples<float>(kPatch, 2).Randomize(0, 6, 2),
       out = guide;
  auto weights = Random<float>(1, 3, {4, 64});
  gToneMapKernels.JointBilateralUpsample32(
      guide, reduced[0], reduced[1], out, kPatch,
      {{2, 0.25f, -1, 0, 9}, {0, 0.5f, 0.25f, 0, 9}, &weights(0, 0), weights[0].fRowStep, 16, 4, 0.17f});
  EXPECT_TRUE(Holds(
      out,
      [&](int y, int x) {
        // Counts in quarters of a reduced pixel: row / 4 is the cell and row % 4 the phase. Column
        // 7 gives 15, so cell 3 at phase 3; from column 18 on, the value 36 holds it at cell 9.
        const int row = std::max(y - 2, 0), col = std::min(2 * x + 1, 36);
        double sum = 0, total = 0;
        Visit({4, 4}, [&](int i, int j) {
          const auto tap = reduced.Pixel<2>(row / 4 + i - 1, col / 4 + j - 1);
          // A tap 2 away from the guide keeps 0.8^4 = 0.41, and one 4.5 or more away drops to 0.
          // The floor of 0.17 then still lets it count a little, which keeps `total` from
          // vanishing where no tap resembles the guide.
          const double range = std::pow(std::max(0.0, 1 - 0.05 * std::pow(tap[0] - guide(y, x), 2)), 4);
          const double weight = std::max(range, 0.17) * weights(row % 4, col % 4 * 16 + 4 * i + j);
          sum += weight * tap[1];
          total += weight;
        });
        return sum / total;
      },
      1e-5));
}

// In place the guide of each pixel is read before its result takes its place, in the last pixels of a row as well.
TEST(ToneMapKernels, UpsamplingInPlaceGivesWhatItGivesElsewhere) {
  auto guide = Samples<float>(kPatch).Randomize(0, 6), reduced = Samples<float>(kPatch, 2).Randomize(0, 6, 2),
       out = guide;
  auto weights = Random<float>(1, 3, {4, 64});
  const JointUpsampleParams params{
      {0, 0.25f, -0.375f, 1, 9}, {0, 0.25f, -0.375f, 1, 9}, &weights(0, 0), weights[0].fRowStep, 16, 4, 0.17f};
  // Installs the kernel levels in turn, from the portable one up to the processor's own, so that
  // use in place is tried on the forms of each.
  for (int32_t level = 0; level <= int32_t(ProcessorKernelLevel()); ++level) {
    SetupKernelSuite(level > 0, level);
    auto inPlace = guide;
    gToneMapKernels.JointBilateralUpsample32(guide, reduced[0], reduced[1], out, kPatch, params);
    gToneMapKernels.JointBilateralUpsample32(inPlace, reduced[0], reduced[1], inPlace, kPatch, params);
    EXPECT_TRUE(Holds(inPlace, [&](int y, int x) { return out(y, x); })) << level;
  }
  // Puts back the default forms, which later tests expect to find in the global tables.
  SetupKernelSuite(true);
}

// The fine guide is written over the red plane, which the blocks read as well. Luminance is held at 0 only after the
// blocks' means are taken.
TEST(ToneMapKernels, GuidesAreLogLuminancesOfPixelsAndOfBlockMeans) {
  for (const uint32_t scale : {2u, 3u, 4u}) {
    auto rgb = Samples<float>(kPatch, 3).Randomize(0, 2, scale);
    // The first block is negative throughout: its luminance is -0.1, so both guides there are
    // log2(0.01), about -6.64.
    Visit({scale, scale}, [&](int y, int x) {
      for (size_t k = 0; k < 3; ++k) rgb[k](y, x) = -0.1f;
    });
    // The fine guide overwrites red, so the expected values need a copy made before the call.
    auto original = rgb;
    Samples<float> coarse(kPatch);
    // Integer division drops partial blocks: at a scale of 4, 6 by 37 pixels give 1 by 9 blocks.
    const AreaSize blocks{kPatch.fRows / scale, kPatch.fCols / scale};
    gToneMapKernels.ToneGuides32(rgb.From(0), rgb[0], kPatch, rgb.From(0), coarse[0], blocks, {scale, 0.01f});
    const auto luminance = [&](int y, int x) {
      const auto [r, g, b] = original.Pixel<3>(y, x);
      return 0.3 * r + 0.59 * g + 0.11 * b;
    };
    const auto guide = [](double level) { return std::log2(std::max(level, 0.0) + 0.01); };
    EXPECT_TRUE(Holds(rgb[0], kPatch, [&](int y, int x) { return guide(luminance(y, x)); }, 1e-5)) << scale;
    const auto blockGuide = [&](int y, int x) {
      double sum = 0;
      Visit({scale, scale}, [&](int i, int j) { sum += luminance(y * scale + i, x * scale + j); });
      return guide(sum / (scale * scale));
    };
    EXPECT_TRUE(Holds(coarse[0], blocks, blockGuide, 1e-5)) << scale;
  }
}

TEST(DehazeKernels, RemovingHazeLimitsSaturation) {
  Samples<float> transmission(kPatch, 1, 0.5f), amount(kPatch, 1, 1.5f);
  // The first pixel becomes (c - 1) / 0.5 + 1 in each channel. The second would be 0.2, 0.6, -0.2;
  // its distances from the highest channel shrink to 0.6 of that, which leaves a saturation of
  // (0.6 - 0.12) / 0.6 = 0.8. A NaN in one channel turns the whole pixel to 0.
  const struct {
    Color fHazy;
    std::vector<double> fClear;
  } cases[] = {
      {{0.8f, 0.7f, 0.75f}, {0.6, 0.4, 0.5}}, {{0.6f, 0.8f, 0.4f}, {0.36, 0.6, 0.12}}, {{0.2f, 0.3f, kNaN}, {0, 0, 0}}};
  for (const auto& c : cases) {
    auto image = Flat(c.fHazy), local = image;
    gDehazeKernels.DehazePositive32(image, transmission, kPatch, {{1, 1, 1}, 1});
    EXPECT_TRUE(IsFlat(image, c.fClear, 1e-6));
    // The mask's 1.5 adds to the amount of -0.5, giving the 1 of the call above.
    gDehazeKernels.DehazeLocal32(local, transmission, amount, kPatch, {{1, 1, 1}, -0.5f});
    EXPECT_TRUE(IsFlat(local, c.fClear, 1e-6));
  }
}

TEST(DehazeKernels, AddingHazeMixesInTheAirlight) {
  Samples<float> transmission(kPatch, 1, 0.51f), zero(kPatch);
  auto image = Flat<float, 3>({0.29f, 0.8f, 0.9f}), local = image, brightened = image;
  // Red moves from 0.29 to 0.675, so 0.125 / 0.51 = 0.245 of the pixel stays and the rest is
  // airlight. The 0.125 is the cube of 0.51 - 0.01, as the polynomial's last coefficient is its
  // only one that is not 0.
  gDehazeKernels.DehazeNegative32(image, transmission, kPatch, {{0.8f, 0.8f, 0.39f}, -0.5f}, {0.01f, {0, 0, 1}});
  EXPECT_TRUE(IsFlat(image, {0.675, 0.8, 0.515}, 1e-6));
  gDehazeKernels.DehazeLocal32(local, transmission, zero, kPatch, {{0.8f, 0.8f, 0.39f}, -0.5f});
  EXPECT_TRUE(SameImage(local, image, 1e-6));
  gDehazeKernels.DehazeNegative32(brightened, transmission, kPatch, {{0.8f, 0.8f, 0.39f}, -0.5f, 0, 5}, {});
  EXPECT_TRUE(IsFlat(brightened, {0.78, 0.8, 0.9}, 1e-6));
}

// Where the exposure after it only limits, Defog limits as it goes: the moves of its slider.
TEST(DehazeKernels, LimitedOnLevelsConvertAsThePipeWould) {
  const Samples<uint16_t> src = LevelsWithTies();
  auto transmission = Samples<float>(src.Size()).Randomize(0.2, 1, 4);
  const HazePolynomial polynomial{0.01f, {0.1f, 0.2f, 0.7f}};
  const ExposureParams limit{.fMinSpan = 1e-6f, .fGain = 1};
  const DehazeParams clearing{{0.3f, 0.2f, 0.25f}, 0.8f}, hazing{{0.9f, 0.8f, 0.7f}, -0.5f};
  DehazeParams brightening = hazing;
  brightening.fMethod = 5;
  int32_t aboveOne = 0;
  for (const DehazeParams& params : {clearing, hazing, brightening}) {
    EXPECT_TRUE(ConvertsAsItGoes(
        src,
        [&](const Levels16& levels, AreaSize size) {
          if (params.fAmount > 0) {
            gDehazeKernels.DehazePositiveLimited16(levels, transmission, size, params, limit.fMinSpan);
          } else {
            gDehazeKernels.DehazeNegativeLimited16(levels, transmission, size, params, polynomial, limit.fMinSpan);
          }
        },
        [&](PlaneSet<float, 3> image, AreaSize size) {
          if (params.fAmount > 0) {
            gDehazeKernels.DehazePositive32(image, transmission, size, params);
          } else {
            gDehazeKernels.DehazeNegative32(image, transmission, size, params, polynomial);
          }
          Visit(size,
                [&](int y, int x) { aboveOne += std::max({image[0](y, x), image[1](y, x), image[2](y, x)}) > 1; });
          gExposureKernels.ExposureHighlights32(image, size, limit);
        }));
  }
  // Checked after the loop, for the three cases together: a mix with an airlight of 0.9 or less
  // can leave a case without a pixel above 1.
  EXPECT_GT(aboveOne, 0);
}

TEST(VignetteKernels, ApplyGains) {
  const auto& k = gVignetteKernels;
  Samples<float> gain(kPatch, 1, 2), half(kPatch, 1, 0.5f);
  auto image = Flat<float, 3>({0.125f, 0.5f, 0.875f}), inverse = image;
  k.ApplyGainAroundLevel32(image, gain, kPatch, 0.5, true);
  EXPECT_TRUE(IsFlat(image, {-0.25, 0.5, 1}));
  // Applies the gain to the distance from 1: 1 - 2 * 0.125 = 0.75. The other two channels come to
  // 0 or less and end at 0.
  k.ApplyInverseGain32(inverse, gain, kPatch);
  EXPECT_TRUE(IsFlat(inverse, {0, 0, 0.75}));
  image = Flat<float, 3>({0.59f, 0.2f, 0});
  k.ApplyHighlightProtectedGain32(image, half, kPatch, {0.8f, 1});
  EXPECT_TRUE(IsFlat(image, {0.59 * 0.7, 0.14, 0}, 1e-6));

  // With 15 fraction bits, 49152 is a gain of 1.5. Level 45535 is 20000 below white and ends 30000
  // below it, at 35535.
  Samples<uint16_t> fixedGain(kPatch, 1, 49152);
  auto levels = Flat<int16_t, 3>({Signed(0), Signed(45535), Signed(65535)}), protectedLevels = levels;
  k.ApplyInverseGain16(levels, fixedGain, kPatch, 15);
  EXPECT_TRUE(IsFlat(levels, {Signed(0), Signed(35535), Signed(65535)}));
  k.ApplyHighlightProtectedGain16(protectedLevels, fixedGain, kPatch, {1, 1});
  EXPECT_TRUE(IsFlat(protectedLevels, {Signed(0), Signed(45535), Signed(65535)}));
}

TEST(VignetteKernels, TheRectangleHasAFlatMiddleAndItsGainSaturates) {
  // Maps a frame of 10 by 40 pixels to a unit square. The area starts at column 2, hence x + 2.5
  // for a pixel's centre below.
  const dng_matrix_3by3 toFrame(0.1, 0, 0, 0, 0.025, 0, 0, 0, 1);
  const auto table = TableOf([](double x) { return 3 * x; });
  Samples<float> gain({10, 38});
  Samples<uint16_t> fixedGain(gain.Size());
  gVignetteKernels.RectangularVignetteGain32(gain, {0, 2}, gain.Size(), {toFrame, 2, -2.0 / 3, table});
  EXPECT_TRUE(Holds(
      gain,
      [](int y, int x) {
        const double u = std::max(std::abs((y + 0.5) / 10 - 0.5) - 0.1, 0.0) / 0.8,
                     v = std::max(std::abs((x + 2.5) / 40 - 0.5) - 0.3, 0.0) / 0.4;
        return 6 * (u * u + v * v);
      },
      1e-5));
  gVignetteKernels.RectangularVignetteGain16(fixedGain, {0, 2}, gain.Size(), {toFrame, 2, -2.0 / 3, table});
  EXPECT_TRUE(Holds(fixedGain, [&](int y, int x) { return std::min(gain(y, x) * 32768.0, 65535.0); }, 0.51));
  // The corner's gain is about 2.47, beyond the 65535 / 32768 that 16 bits with 15 fraction bits
  // can hold.
  EXPECT_EQ(fixedGain(9, 37), 65535);
}

TEST(GrainKernels, TheFusedFormEqualsBothSteps) {
  auto noise = Random<int16_t>(3, 2), src = Random<int16_t>(3), image = src, fused = src, grain = src;
  // The weights come out as 0.4 * (1 - 0.25) = 0.3 and 0.8 * 0.25 = 0.2. The largest possible
  // grain is then about 26214, so the expected value needs no limit to fit int16_t.
  gGrainKernels.SynthesizeGrain16(noise, grain, kPatch, {0.4f, 0.8f, 0.25f});
  EXPECT_TRUE(
      Holds(grain, [&](int y, int x) { return 0.3 * (noise(y, x, 0) - noise(y, x, 1)) + 0.2 * noise(y, x, 2); }, 1));
  gGrainKernels.OverlayGrain16(image, grain, kPatch, 0.9f, {2, 0, 0, 1});
  EXPECT_TRUE(Holds(
      image,
      [&](int y, int x) {
        // Grain fades out linearly below mid-grey: at -16384 it has half its strength. The upper
        // end is held at 32767, but the lower needs no such limit, as even the largest grain takes
        // off less than the sample stands above -32768.
        return std::min(src(y, x) + 0.9 * grain(y, x) * std::min((src(y, x) + 32768) / 32767.5, 1.0), 32767.0);
      },
      1));
  gGrainKernels.SynthesizeOverlayGrain16(src, noise, fused, kPatch, 0.9f, {2, 0, 0, 1}, {0.4f, 0.8f, 0.25f});
  EXPECT_TRUE(SameImage(fused, image, 1));
}

}  // namespace
}  // namespace test
