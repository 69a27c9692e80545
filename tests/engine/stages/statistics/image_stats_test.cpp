/*
 * Checks image statistics against values worked out by hand or against a fresh measurement. The
 * first tests feed synthetic logarithmic values straight to the builder, so that the results
 * follow from closed formulas. The next ones measure whole negatives, where results may be kept
 * between calls, and demand the same bits as from a negative that was not asked before. The rest
 * cover deferred measurement, the limits and curves taken from a range map, and the histogram
 * stage with its peak flattening.
 */
#include "stages/statistics/image_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/host/parallel_for.h"
#include "stages/statistics/deferred_stats.h"
#include "stages/statistics/histogram.h"
#include "stages/statistics/negative_stats.h"
#include "stages/statistics/range_map_stats.h"
#include "support/byte_picture.h"
#include "support/renders.h"
#include "support/stages.h"

namespace test {
namespace {

// Equals 2^-12, so a level of zero with this floor added has the base 2 logarithm -12, the value
// used for black below.
constexpr double kFloor = 1.0 / 4096;

zv_image_stats Measure(const SampleFunction& values, const zv_image_stats_options& options = {}) {
  return zv_image_stats::Build(*ImageOf({0, 0, 100, 100}, 1, PixelType::kFloat, values), kFloor, options);
}

/// Evenly spread from -8 to 2 stops, in no order.
double EvenStops(int32_t row, int32_t col, uint32_t) { return (row * 100 + col) * 7919 % 10000 / 1000.0 - 8; }

TEST(ImageStats, DescribeAnEvenSpread) {
  // 7919 shares no factor with 10000, so the 10000 pixels take the values -8, -7.999 and so on up
  // to 1.999 once each. The expectations are those of a uniform spread of width 10 centred on -3.
  const zv_image_stats stats = Measure(EvenStops);
  EXPECT_NEAR(stats.fMean, -3, 0.001);
  // Values above 0 count as 0 here: the integral of x / 10 from -8 to 0 is -3.2.
  EXPECT_NEAR(stats.fNegativeMean, -3.2, 0.001);
  EXPECT_NEAR(stats.fMedian, -3, 0.001);
  EXPECT_NEAR(stats.fP1, -7.9, 0.002);
  EXPECT_NEAR(stats.fRangeP99, 1.9, 0.002);
  EXPECT_NEAR(stats.fRangeVariance, 100.0 / 12, 0.001);
  EXPECT_NEAR(stats.fRangeSkewness, 0, 0.001);
  EXPECT_NEAR(stats.fRangeKurtosis, -1.2, 0.001);
  // The mean of 2^x over -8 to 2 is (2^2 - 2^-8) / (10 ln 2), about 0.577. The floor comes off
  // afterwards because the logarithms include it.
  EXPECT_NEAR(stats.fPowerMean, (4 - 1.0 / 256) / (10 * std::log(2)) - kFloor, 0.001);
  // This is the mean of 1 - exp(-(d / 2)^2), where d is the distance from the centre at -3 and
  // runs from -5 to 5.
  EXPECT_NEAR(stats.fSpread, 1 - 2 * std::sqrt(M_PI) * std::erf(2.5) / 10, 0.001);
  EXPECT_NEAR(stats.MidGrayTarget(), 0.18, 0.001);
  // A power of zero gives the geometric mean, 2^-3 = 0.125, again less the floor.
  EXPECT_NEAR(Measure(EvenStops, {.fPower = 0, .fCenterWeighted = true}).fPowerMean, 0.125 - kFloor, 0.001);
}

TEST(ImageStats, LeaveBlackAndClippedPixelsOutOfTheRange) {
  // A tenth of the pixels is black and a tenth lies above the clipping point. The plain
  // percentiles must see both groups, the range statistics neither.
  const zv_image_stats stats = Measure([](int32_t row, int32_t col, uint32_t) {
    return row < 10 ? -12 : row >= 90 ? 3 : EvenStops(row, col, 0);
  });
  EXPECT_EQ(stats.fP1, -12);
  EXPECT_EQ(stats.fP99, 3);
  EXPECT_GE(stats.fRangeMin, -8);
  EXPECT_LT(stats.fRangeP99_9, 2);
}

TEST(ImageStats, StayFiniteWithoutARange) {
  // 0.001 is just above 0 stops, so this picture has black and clipped pixels and nothing between
  // them to form a range.
  const SampleFunction blackAndWhite = [](int32_t row, int32_t, uint32_t) { return row < 50 ? -12 : 0.001; };
  for (const SampleFunction& values : {blackAndWhite, Flat({-12}), Flat({-2}), Flat({NAN}), Flat({INFINITY})}) {
    // The cast compiles only while the record is exactly 33 doubles in size, so a new field means
    // changing the count here and in the two tests below that compare records bit by bit.
    const auto fields = std::bit_cast<std::array<double, 33>>(Measure(values, {.fCenterWeighted = true}));
    EXPECT_TRUE(std::all_of(fields.begin(), fields.end(), [](double x) { return std::isfinite(x); }));
  }
}

TEST(ImageStats, OfANegativeAreInTheLightOfTheScene) {
  zv_host host;
  const auto color = [](int32_t, int32_t) { return std::array{0.5f, 0.25f, 0.125f}; };
  const auto negative = MakeTestNegative({300, 400}, color, {.fSceneReferred = true});
  const zv_color_image_stats channels = GetColorStats(host, *negative);
  ASSERT_EQ(channels.fPlanes, 3U);
  // The planes hold 1/2, 1/4 and 1/8, whose logarithms are -1, -2 and -3.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(channels.fStats[i].fMedian, -1.0 - i, 0.01);

  const double grey = std::log2(0.3 * 0.5 + 0.59 * 0.25 + 0.11 * 0.125);
  EXPECT_NEAR(GetStatsSummary(host, *negative).fMean, grey, 0.1);
  // The mean must stay that of the scene although exposure is raised, whereas the white balance
  // set below has to move it.
  zv_params params = SettingsFor(*negative, {{Setting::kExposure2012, 200}});
  EXPECT_NEAR(GetImageStatsPostToneMap(host, *negative, params).fMean, grey, 0.1);
  params.fAdjust.SetCustomTempTint({.fTemperature = -60});
  EXPECT_LT(GetImageStatsPostToneMap(host, *negative, params).fMean, grey - 0.3);
}

// The statistics of several settings are kept, and computed at once when several threads ask: each must be what a
// picture that was never asked before gives for its own settings.
TEST(ImageStats, AfterToneMappingAskedFromManyThreadsAreThoseOfTheirOwnSettings) {
  const auto make = [] {
    return MakeTestNegative({120, 160}, [](int32_t row, int32_t col) {
      const float v = float(std::exp2(-10.0 * ((row * 7 + col * 13) % 100) / 100));
      return std::array{v, v * 0.8f, v * 0.6f};
    });
  };
  const auto negative = make();
  std::vector<zv_params> settings;
  for (const int32_t highlights : {-100, -60, -20, 0, 40})
    for (const int32_t shadows : {0, 70})
      settings.push_back(SettingsFor(
          *negative,
          {{Setting::kHighlights2012, highlights}, {Setting::kShadows2012, shadows}, {Setting::kExposure2012, 30}}));
  const auto fields = [](const zv_image_stats& stats) { return std::bit_cast<std::array<double, 33>>(stats); };
  std::vector<std::array<double, 33>> alone;
  // Each reference comes from a negative of its own, so nothing kept for earlier settings can
  // reach it.
  for (const zv_params& params : settings) {
    zv_host host;
    alone.push_back(fields(GetImageStatsPostToneMap(host, *make(), params)));
  }
  // Without a difference between settings, the comparison below would pass even if results were
  // mixed up.
  EXPECT_NE(alone.front(), alone.back());

  constexpr uint32_t kAsks = 40;
  std::vector<std::array<double, 33>> asked(kAsks);
  ParallelFor(8, nullptr, kAsks, [&](uint32_t item, uint32_t) {
    zv_host host;
    // 7 and 10 share no factor, so neighbouring asks want different settings and each of the ten
    // is asked for four times. An ask writes its own slot, so the results need no lock.
    asked[item] = fields(GetImageStatsPostToneMap(host, *negative, settings[item * 7 % settings.size()]));
  });
  for (uint32_t item = 0; item < kAsks; ++item) EXPECT_EQ(asked[item], alone[item * 7 % settings.size()]) << item;
}

// A move of the white balance measures them again, and from the second on its render reads the colours that the one
// before kept ahead of their conversion: each must be what a picture never asked before gives, to the bit.
TEST(ImageStats, AfterToneMappingOfEachWhiteBalanceAreThoseOfAFreshPicture) {
  const auto make = [] { return MakeTestNegative(MakeScene(160, 120)); };
  const auto negative = make();
  const auto fields = [](const zv_image_stats& stats) { return std::bit_cast<std::array<double, 33>>(stats); };
  std::vector<std::array<double, 33>> seen;
  for (const int32_t temperature : {-40, 25, 60, -10}) {
    zv_params params = SettingsFor(*negative, {{Setting::kHighlights2012, -50}});
    params.fAdjust.SetCustomTempTint({.fTemperature = temperature, .fTint = temperature / 4});
    zv_host host;
    const auto again = fields(GetImageStatsPostToneMap(host, *negative, params));
    // The shared negative has been through the earlier temperatures, the one from make() through
    // none.
    EXPECT_EQ(again, fields(GetImageStatsPostToneMap(host, *make(), params))) << temperature;
    seen.push_back(again);
  }
  EXPECT_NE(seen.front(), seen.back());
}

// Most renders never read the statistics of their exposure stage, so they are measured by the first read of any copy,
// and a measurement that was cancelled is made again by the next.
TEST(ImageStats, DeferredAreMeasuredOnceByTheFirstReadOfAnyCopy) {
  int32_t measured = 0;
  bool cancelled = true;
  const zv_deferred_stats stats([&] {
    ++measured;
    // The exchange clears the flag as it reads it, so the first measurement throws and the second
    // one succeeds.
    if (std::exchange(cancelled, false)) throw std::runtime_error("cancelled");
    zv_image_stats result;
    result.fMean = 3;
    return result;
  });
  const zv_deferred_stats copy = stats;
  EXPECT_EQ(measured, 0);
  EXPECT_THROW(copy.Get(), std::runtime_error);
  EXPECT_EQ(stats.Get().fMean, 3);
  EXPECT_EQ(copy.Get().fMean, 3);
  // One cancelled and one finished measurement: the last read, through the copy, found the result
  // made through the original.
  EXPECT_EQ(measured, 2);
  EXPECT_EQ(zv_deferred_stats().Get().fMean, 0);
}

TEST(RangeMapStats, StretchAndEqualiseTheMap) {
  zv_host host;
  const auto map = ImageOf({0, 0, 100, 100}, 3, PixelType::kFloat,
                           [](int32_t row, int32_t col, uint32_t) { return 0.2 + 0.5 * Noise(row, col, 0); });
  const zv_range_map_stats stats = BuildRangeMapStats(host, *map, kFloor);
  // The map runs from about 0.2 to 0.7, so its middle 0.45 lands on 0.5, and 0.1, below the low
  // limit, becomes exactly 0.
  EXPECT_NEAR(MakeRGBNormalizeCurve(stats, 1).Evaluate(0.45), 0.5, 0.01);
  EXPECT_EQ(MakeRGBNormalizeCurve(stats, 1).Evaluate(0.1), 0);
  // Half of an even spread of luminance lies below the lightness 76.
  EXPECT_NEAR(stats.fLuminanceMap.Evaluate(0.76), 0.5, 0.04);
}

TEST(RangeMapStats, APlaneWithoutARangeKeepsTheLimitsZeroAndOne) {
  struct Case {
    const char* fName;
    std::function<double(int32_t row, int32_t col, uint32_t plane)> fValue;
    // Whether a plane varies depends on the space: a grey picture varies in R, G and B but in Lab
    // only in L, while one constant RGB plane beside two varying ones leaves L, a and b all
    // varying.
    std::array<bool, 3> fRGBSpans, fLabSpans;
    bool fSpans;
  };
  const std::array cases = {
      Case{"flat", [](int32_t, int32_t, uint32_t) { return 0.2; }, {}, {}, false},
      Case{"grey",
           [](int32_t row, int32_t col, uint32_t) { return 0.2 + 0.5 * Noise(row, col, 0); },
           {true, true, true},
           {true, false, false},
           true},
      Case{"one constant plane",
           [](int32_t row, int32_t col, uint32_t plane) {
             return plane == 0 ? 0.3 : 0.2 + 0.5 * Noise(row, col, plane);
           },
           {false, true, true},
           {true, true, true},
           true},
  };
  zv_host host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fName);
    const zv_range_map_stats stats =
        BuildRangeMapStats(host, *ImageOf({0, 0, 100, 100}, 3, PixelType::kFloat, c.fValue), kFloor);
    EXPECT_EQ(stats.fSpans, c.fSpans);
    const auto check = [](const char* space, const dng_vector& lows, const dng_vector& highs,
                          const std::array<bool, 3>& spans) {
      for (uint32_t plane = 0; plane < 3; ++plane) {
        const std::pair limits(lows[plane], highs[plane]);
        if (spans[plane]) {
          EXPECT_LT(limits.first, limits.second) << space << " " << plane;
          // A varying plane must not keep the fallback limits, or a failed measurement would pass
          // the check above.
          EXPECT_NE(limits, std::pair(0.0, 1.0)) << space << " " << plane;
        } else {
          EXPECT_EQ(limits, std::pair(0.0, 1.0)) << space << " " << plane;
        }
      }
    };
    check("RGB", stats.fRGBMin, stats.fRGBMax, c.fRGBSpans);
    check("Lab", stats.fLabMin, stats.fLabMax, c.fLabSpans);
  }
}

TEST(Histogram, CountsLevelsAndFlattensPeaksAtTheEnds) {
  // Filled with 7 so that the zero expected in bin 1 shows that the stage clears old counts.
  std::vector<uint32_t> counts(65536, 7);
  const auto image =
      ImageOf({0, 0, 600, 600}, 1, PixelType::kUint16, [](int32_t row, int32_t, uint32_t) { return row % 2; });
  RunStages(*image, [&](zv_pipe& pipe) { AppendGrayHistogramStage(pipe, std::span<uint32_t, 65536>(counts)); });
  // Half of the 360000 pixels are 0 and half are 1, which fall into the first and the last bin.
  EXPECT_EQ(std::tuple(counts[0], counts[1], counts[65535]), std::tuple(180000U, 0U, 180000U));

  const std::vector<uint32_t> spikes = {50, 0, 50, 0, 0};
  // The spike at the end is lowered, while the equally high one inside stays.
  EXPECT_EQ(FlattenHistogramPeaks(spikes, 0), (std::vector<uint32_t>{20, 0, 50, 0, 0}));
}

}  // namespace
}  // namespace test
