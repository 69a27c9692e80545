#include <gtest/gtest.h>

#include <cmath>

#include "foundation/host/engine_host.h"
#include "stages/tone/local/laplacian_filter.h"
#include "stages/tone/local/tone_mask.h"
#include "support/renders.h"

namespace {

using enum Setting;
using test::Pixels;

constexpr dng_point kSize(192, 384);
constexpr int32_t kEdge = 192;

/// A dark half and a bright one, five stops apart, both with a chequered texture of 4-pixel cells.
std::unique_ptr<zv_negative> DarkAndBright() {
  return test::MakeTestNegative(kSize, [](int32_t row, int32_t col) {
    // Without the slope, the statistics would take the bright half for clipped.
    const float slope = 1 + static_cast<float>(row * kSize.h + col) * 1e-6f;
    const float level = (col < kEdge ? 0.02f : 0.64f) * slope * ((row / 4 + col / 4) % 2 ? 1.1f : 0.9f);
    return std::array{level, level, level};
  });
}

Pixels RenderLinear(const zv_negative& negative, test::SettingValues values,
                    zv_process_version version = zv_process_version::k2017) {
  zv_params params = test::SettingsFor(negative, values);
  params.fAdjust.fProcessVersion = version;
  params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kProPhotoLinear);
  return test::Render(negative, params);
}

/// In stops: the mean of two cells of a column, and their difference.
double Level(const Pixels& pixels, int32_t col) { return std::log2(pixels(97, col, 1) * pixels(101, col, 1)) / 2; }
double Texture(const Pixels& pixels, int32_t col) {
  return std::abs(std::log2(pixels(97, col, 1) / pixels(101, col, 1)));
}

TEST(ToneMap, MovesOneEndAndKeepsItsTextureWithoutAHalo) {
  struct Case {
    Setting slider;
    int32_t value, farCol, nearCol, otherCol;
    double direction;
  };
  const auto negative = DarkAndBright();
  const Pixels plain = RenderLinear(*negative, {});
  for (const auto version : {zv_process_version::k2017, zv_process_version{0x06060000}}) {
    for (const Case c :
         {Case{kShadows2012, 60, 41, kEdge - 11, 341, 1}, Case{kShadows2012, -60, 41, kEdge - 11, 341, -1},
          Case{kHighlights2012, -60, 341, kEdge + 9, 41, -1}}) {
      SCOPED_TRACE(testing::Message() << SettingName(c.slider) << " " << c.value << " " << std::hex
                                      << uint32_t(version));
      const Pixels mapped = RenderLinear(*negative, {{c.slider, c.value}}, version);
      const auto moved = [&](int32_t col) { return (Level(mapped, col) - Level(plain, col)) * c.direction; };
      EXPECT_GT(moved(c.farCol), 0.4);
      EXPECT_LT(std::abs(moved(c.otherCol)), moved(c.farCol) / 4);
      EXPECT_NEAR(moved(c.nearCol), moved(c.farCol), moved(c.farCol) / 5);
      EXPECT_GT(Texture(mapped, c.farCol), 0.7 * Texture(plain, c.farCol));
    }
  }
}

TEST(ToneMap, ClarityStrengthensTexture) {
  const auto negative = test::MakeTestNegative(kSize, [](int32_t row, int32_t col) {
    const float level = 0.02f * std::exp2(col / 80.0f) * (row / 4 % 2 ? 1.1f : 0.9f);
    return std::array{level, level, level};
  });
  for (const auto version : {zv_process_version::k2017, zv_process_version{0x06060000}}) {
    EXPECT_GT(Texture(RenderLinear(*negative, {{kClarity2012, 100}}, version), 200),
              1.3 * Texture(RenderLinear(*negative, {}), 200));
  }
}

TEST(ToneMap, TheEdgeThresholdFollowsTheRangeAndTheStrength) {
  const auto ratio = [](double range, int32_t strength) {
    return std::exp2(ToneMaskEdgeThreshold({.fRangeP0_01 = -range, .fRangeP99_99 = 0}, strength, 0));
  };
  EXPECT_NEAR(ratio(1, 0), 1.4, 1e-9);
  EXPECT_NEAR(ratio(8, 0), 2.5, 1e-9);
  EXPECT_NEAR(ratio(20, -3), 2, 1e-9);
  EXPECT_NEAR(ratio(8, 1), std::sqrt(2.5 * 1.4), 1e-9);
  EXPECT_NEAR(ratio(8, 7), 1.4, 1e-9);
}

TEST(ToneMap, TheNeutralLaplacianFilterReturnsItsSource) {
  zv_host host;
  for (const dng_rect bounds : {dng_rect(0, 0, 70, 90), dng_rect(0, 0, 1, 1)}) {
    const auto image = test::ImageOf(bounds, 1, PixelType::kFloat, [](int32_t row, int32_t col, uint32_t) {
      return -1 - 6 * test::Noise(row, col, 0);
    });
    const zv_filtered_image result = BuildLaplacianWithLevelStats(
        host, *image, 0x1p-12, [](const zv_image_stats&) { return zv_laplacian_filter_params(); });
    EXPECT_LT(test::MaxDifference(Pixels(*result.fImage), Pixels(*image)), 1e-4);
    EXPECT_NEAR(result.fFilteredStats.fKey, result.fSourceStats.fKey, 0.02);
  }
}

}  // namespace
