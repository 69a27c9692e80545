#include <gtest/gtest.h>

#include <cmath>

#include "render/cache/result_cache.h"
#include "support/masks.h"
#include "support/renders.h"
#include "support/stages.h"

namespace test {
namespace {

using enum Setting;

constexpr dng_point kSize{120, 200};
constexpr int32_t kEdge = 101;
constexpr dng_rect kDarkPatch{10, 10, 110, 80}, kBrightPatch{10, 120, 110, 190};

/// A dark and a bright half, with noise of its own in each channel.
std::unique_ptr<zv_negative> NoisyStep(const TestNegativeOptions& options = {}, double amplitude = 0.012,
                                       dng_point size = kSize) {
  const auto color = [=](int32_t row, int32_t col) {
    const double level = col < kEdge ? 0.1 : 0.4;
    const auto sample = [&](uint32_t plane) {
      return static_cast<float>(level + amplitude * std::sqrt(level / 0.1) * (Noise(row, col, plane) - 0.5));
    };
    return std::array{sample(0), sample(1), sample(2)};
  };
  return MakeTestNegative(size, color, options);
}

struct Moments {
  double fMean, fDeviation;
};

Moments Measure(const Pixels& pixels, const dng_rect& area, std::array<double, 3> weights) {
  double sum = 0, squares = 0;
  for (int32_t row = area.t; row < area.b; ++row) {
    for (int32_t col = area.l; col < area.r; ++col) {
      double value = 0;
      for (uint32_t plane = 0; plane < 3; ++plane) value += weights[plane] * pixels(row, col, plane);
      sum += value;
      squares += value * value;
    }
  }
  const auto count = static_cast<double>(area.PixelCount());
  return {sum / count, std::sqrt(std::max(squares / count - Square(sum / count), 0.0))};
}

Moments Luma(const Pixels& pixels, const dng_rect& area = kDarkPatch) {
  return Measure(pixels, area, {0.25, 0.68, 0.07});
}
Moments Chroma(const Pixels& pixels) { return Measure(pixels, kDarkPatch, {1, -1, 0}); }

/// Between the two columns at the edge.
double Step(const Pixels& pixels) {
  return Luma(pixels, {0, kEdge, kSize.v, kEdge + 1}).fMean - Luma(pixels, {0, kEdge - 1, kSize.v, kEdge}).fMean;
}

zv_params Reducing(const zv_negative& negative, int32_t luminance, int32_t color) {
  return SettingsFor(negative, {{kSharpness, 0}, {kLuminanceSmoothing, luminance}, {kColorNoiseReduction, color}});
}

struct Case {
  const char* fName;
  TestNegativeOptions fNegative = {};
  double fNoise = 0.012;
  BufferType fBuffers = BufferType::k16;
  RenderQuality fQuality = RenderQuality::kAutomatic;
  zv_process_version fVersion = zv_process_version::k2012;
};

class NoiseReduction : public testing::TestWithParam<Case> {};

TEST_P(NoiseReduction, LowersNoiseAndKeepsEdgeAndTone) {
  const Case& c = GetParam();
  const auto negative = NoisyStep(c.fNegative, c.fNoise);
  const auto settings = [&](int32_t luminance, int32_t color) {
    zv_params params = Reducing(*negative, luminance, color);
    params.fView.fQualityLevel = c.fQuality;
    if (c.fVersion != zv_process_version::k2012) params.fAdjust.fProcessVersion = c.fVersion;
    return params;
  };
  const RenderOptions options{.bufferType = c.fBuffers};
  const Pixels plain = Render(*negative, settings(0, 0), options);
  const Pixels smooth = Render(*negative, settings(100, 0), options);
  const Pixels clean = Render(*negative, settings(0, 100), options);

  EXPECT_LT(Luma(smooth).fDeviation, 0.6 * Luma(plain).fDeviation);
  EXPECT_GT(Chroma(smooth).fDeviation, 0.9 * Chroma(plain).fDeviation);
  EXPECT_LT(Chroma(clean).fDeviation, 0.3 * Chroma(plain).fDeviation);
  EXPECT_GT(Luma(clean).fDeviation, 0.6 * Luma(plain).fDeviation);
  for (const Pixels* pixels : {&smooth, &clean}) {
    EXPECT_NEAR(Step(*pixels), Step(plain), 0.125 * Step(plain));
    EXPECT_NEAR(Luma(*pixels).fMean, Luma(plain).fMean, 0.002);
    EXPECT_NEAR(Chroma(*pixels).fMean, Chroma(plain).fMean, 0.002);
  }
  EXPECT_TRUE(RendersAlikeForAnyTiling(*negative, settings(60, 40), options));
}

INSTANTIATE_TEST_SUITE_P(
    , NoiseReduction,
    testing::Values(Case{"Finished"}, Case{.fName = "FloatTiles", .fBuffers = BufferType::k32},
                    Case{.fName = "Fast", .fQuality = RenderQuality::kFast},
                    Case{"Raw", {.fSceneReferred = true}, 0.004},
                    Case{"FloatRaw", {.fSceneReferred = true, .fPixelType = PixelType::kFloat}, 0.004},
                    Case{.fName = "Wavelet",
                         .fNegative = {.fSceneReferred = true},
                         .fNoise = 0.004,
                         .fVersion = zv_process_version::k2003}),
    [](const auto& info) { return info.param.fName; });

TEST(LegacyNoiseReduction, LeavesAPictureThatAnotherProgramFinished) {
  const auto negative = NoisyStep();
  const auto settings = [&](int32_t amount) {
    zv_params params = Reducing(*negative, amount, amount);
    params.fAdjust.fProcessVersion = zv_process_version::k2003;
    return params;
  };
  EXPECT_EQ(MaxDifference(Render(*negative, settings(100)), Render(*negative, settings(0))), 0);
}

TEST(NoiseReductionCache, FollowsEverySettingThatGoesIntoIt) {
  const auto negative = NoisyStep({.fSceneReferred = true}, 0.004);
  zv_params params = Reducing(*negative, 40, 30);
  for (const auto& [id, value] : SettingValues{{kExposure2012, 50},
                                               {kLuminanceSmoothing, 80},
                                               {kLuminanceSmoothing, 60},
                                               {kLuminanceNoiseReductionDetail, 10},
                                               {kLuminanceSmoothing, 70},
                                               {kLuminanceNoiseReductionContrast, 30},
                                               {kLuminanceSmoothing, 50},
                                               {kColorNoiseReduction, 5},
                                               {kColorNoiseReductionDetail, 100},
                                               {kColorNoiseReductionSmoothness, 0},
                                               {kRedHue, 60}}) {
    params[id] = value;
    zv_params cached = params;
    cached.fView.SetRenderKind(RenderKind::kScreen);
    EXPECT_EQ(MaxDifference(Render(*negative, cached), Render(*negative, params)), 0) << static_cast<int>(id);
  }

  params.fAdjust.SetCustomWhiteBalance({0.31, 0.33});
  const Pixels direct = Render(*negative, params);
  params.fView.SetRenderKind(RenderKind::kScreen);
  EXPECT_EQ(MaxDifference(Render(*negative, params), direct), 0);
}

TEST(NoiseReductionCache, ThreadsOfADragOfTheSliderReadWhatTheTilesKeptAsIfTheyFilteredAnew) {
  // Of several pieces of the kept result, and of tiles where the filter runs in the render's own.
  const auto negative = NoisyStep({.fSceneReferred = true}, 0.01, {300, 560});
  const ScopedPipeOptions smallTiles({.fBufferMultiplier = 48});
  PurgeStageResultCache();
  for (const auto& [luminance, color] : {std::pair{30, 20}, {45, 20}, {45, 50}, {60, 50}, {0, 70}, {0, 30}}) {
    zv_params params = Reducing(*negative, luminance, color);
    const Pixels direct = Render(*negative, params, {.threads = 8});
    params.fView.SetRenderKind(RenderKind::kScreen);
    EXPECT_EQ(MaxDifference(Render(*negative, params, {.threads = 8}), direct), 0) << luminance << " " << color;
  }
}

TEST(NoiseReductionTiles, FilterAsTheWholePictureWouldInOneTile) {
  const auto negative = NoisyStep({.fSceneReferred = true}, 0.02);
  const auto render = [&](const zv_params& params, uint32_t side) {
    // A side of 0 stands for one tile of the whole picture, on one thread.
    const ScopedPipeOptions scope({.fBufferMultiplier = side == 0 ? 1u << 20 : side});
    negative->RenderCaches().Clear();
    PurgeStageResultCache();
    return Render(*negative, params, {.threads = side == 0 ? 1u : 8u});
  };
  for (const RenderKind kind : {RenderKind::kSave, RenderKind::kScreen}) {
    zv_params params = Reducing(*negative, 50, 100);
    params.fView.SetRenderKind(kind);
    const Pixels whole = render(params, 0);
    for (const uint32_t side : {40u, 64u, 384u}) {
      EXPECT_EQ(MaxDifference(render(params, side), whole), 0) << static_cast<int>(kind) << " " << side;
    }
  }
}

TEST(NoiseReductionViews, ShowGrayOrTheNoiseOrNothing) {
  const auto negative = NoisyStep();
  const zv_params params = Reducing(*negative, 50, 50);

  zv_params gray = params;
  gray.fView.fVisualized[kLuminanceSmoothing] = true;
  EXPECT_LT(Chroma(Render(*negative, gray)).fDeviation, 0.0005);

  zv_params noise = params;
  noise.fView.fNoisePreview = true;
  const Pixels difference = Render(*negative, noise);
  EXPECT_NEAR(Luma(difference).fMean, Luma(difference, kBrightPatch).fMean, 0.002);
  EXPECT_GT(Luma(difference).fDeviation, 0.0005);

  zv_params off = params;
  off.fView.fQualityLevel = RenderQuality::kNoNoiseReduction;
  EXPECT_TRUE(Render(*negative, off) == Render(*negative, Reducing(*negative, 0, 0)));
  off.fView.fQualityLevel = static_cast<RenderQuality>(6);
  EXPECT_THROW(Render(*negative, off), dng_exception);
}

TEST(LocalNoiseReduction, AddsToTheSliderOrTakesItAway) {
  const auto negative = NoisyStep();
  const Pixels plain = Render(*negative, Reducing(*negative, 0, 0));
  for (const auto& [slider, local] : {std::pair{0, 1.0f}, {100, -1.0f}}) {
    for (const BufferType type : {BufferType::k16, BufferType::k32}) {
      zv_params params = Reducing(*negative, slider, 0);
      AddCorrection(params, Gradient({0.5, 0.5}, {0.5, 0.55}), LocalValue::kLuminanceNoise, local);
      const Pixels pixels = Render(*negative, params, {.bufferType = type});
      const auto [smooth, noisy] =
          local > 0 ? std::pair{kBrightPatch, kDarkPatch} : std::pair{kDarkPatch, kBrightPatch};
      EXPECT_LT(Luma(pixels, smooth).fDeviation, 0.5 * Luma(plain, smooth).fDeviation);
      EXPECT_NEAR(Luma(pixels, noisy).fDeviation / Luma(plain, noisy).fDeviation, 1, 0.05);
    }
  }
}

}  // namespace
}  // namespace test
