/*
 * Tests the stages that change colours by hue or by level: the colour mixer, the grey mixer and
 * split toning. Colours come from OfHue, which builds an RGB triple with a known hue and known
 * extremes, so that a turned hue can be compared with another OfHue. The mixer cases go through a
 * whole render, while the grey mixer and split tone stages run alone in a pipe.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "settings/adjust/adjust_params.h"
#include "stages/color/gray_mixer.h"
#include "stages/color/split_tone.h"
#include "stages/tone/curves.h"
#include "support/renders.h"
#include "support/stages.h"

namespace {

using enum Setting;
using Color = std::array<float, 3>;

// Channel k peaks at 120 * k degrees, stays at `high` within 60 degrees of it and falls to `low`
// at 120. The remainder wraps the distance into -180 to 180. Hue 95 has distances 95, 25 and 145,
// which gives (0.225, 0.4, 0.1).
Color OfHue(double degrees, float low = 0.1f, float high = 0.4f) {
  Color color;
  for (size_t k = 0; k < 3; ++k) {
    const double distance = std::abs(std::remainder(degrees - 120.0 * static_cast<double>(k), 360));
    color[k] = low + (high - low) * static_cast<float>(std::clamp(2 - distance / 60, 0.0, 1.0));
  }
  return color;
}

void ExpectNear(const Color& actual, const Color& expected) {
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], 0.005) << "channel " << k;
}

float Chroma(const Color& color) { return std::ranges::max(color) - std::ranges::min(color); }

TEST(ColorMixer, TurnsABandTowardItsNeighbourAndLeavesTheOthers) {
  ExpectNear(test::RenderColor(OfHue(95), {{kHueAdjustmentGreen, 100}}), OfHue(95 + 58.5));
  ExpectNear(test::RenderColor(OfHue(30), {{kHueAdjustmentOrange, 100}}), OfHue(60));
  ExpectNear(test::RenderColor(OfHue(0), {{kHueAdjustmentRed, -100}}), OfHue(330));
  // Hue 230 lies outside the red and the green band, so neither slider may move it.
  ExpectNear(test::RenderColor(OfHue(230), {{kHueAdjustmentRed, -100}, {kSaturationAdjustmentGreen, 100}}), OfHue(230));
}

TEST(ColorMixer, SaturationLuminanceAndVibranceActOnColoursAlone) {
  // Blue and skin both have a chroma of 0.2, so the gains that vibrance gives them can be compared
  // directly.
  const Color blue = OfHue(230, 0.2f), skin = OfHue(20, 0.2f), gray{0.3f, 0.3f, 0.3f};
  EXPECT_LT(Chroma(test::RenderColor(blue, {{kSaturationAdjustmentBlue, -100}})), 0.003);
  EXPECT_LT(test::RenderColor(blue, {{kLuminanceAdjustmentBlue, -60}})[2], blue[2] - 0.1);
  EXPECT_LT(Chroma(test::RenderColor(blue, {{kVibrance, -60}})), 0.7 * Chroma(blue));
  const float skinGain = Chroma(test::RenderColor(skin, {{kVibrance, 60}})) - Chroma(skin);
  EXPECT_GT(skinGain, 0);
  EXPECT_GT(Chroma(test::RenderColor(blue, {{kVibrance, 60}})) - Chroma(blue), 1.3 * skinGain);
  ExpectNear(test::RenderColor(gray, {{kVibrance, 100}, {kLuminanceAdjustmentRed, 100}}), gray);
}

double MixedGray(const Color& color, Setting slider = kGrayMixerRed, int32_t value = 0) {
  zv_adjust_params adjust;
  adjust[slider] = value;
  return test::RunOnColor({color[0], color[1], color[2]}, [&](zv_pipe& pipe) { AppendStage_GrayMixer(pipe, adjust); })
      .at(0);
}

TEST(GrayMixer, GivesTheLuminanceAtRestAndTheWeightThatASliderAsksFor) {
  EXPECT_NEAR(MixedGray({1, 0, 0}), 0.288086, 1e-5);
  // Green's hue of 120 lies 25 degrees past the 95 at which the green slider is tested below, so
  // its weight is 25/65 of the way from 0.83195 to 0.711914, about 0.786.
  EXPECT_NEAR(MixedGray({0, 1, 0}), 0.83195 + (0.711914 - 0.83195) * 25 / 65, 1e-5);
  EXPECT_NEAR(MixedGray({0.3f, 0.3f, 0.3f}, kGrayMixerRed, 100), 0.3, 1e-6);
  EXPECT_LT(MixedGray(OfHue(230), kGrayMixerBlue, -100), 0.1);
  for (const double weight : {0.05, 0.6, 1.8}) {
    const auto value = static_cast<int32_t>(std::lround(100 * GrayMixerValueForWeight(3, weight)));
    // The grey is the colour's minimum plus its chroma times the weight: a weight of 0.6 gives 0.1
    // + 0.3 * 0.6 = 0.28. The tolerance leaves room for the slider's rounding to a whole number.
    EXPECT_NEAR(MixedGray(OfHue(95), kGrayMixerGreen, value), 0.1 + 0.3 * weight, 0.006);
  }
}

TEST(SplitTone, TintsEachEndTowardItsHueAndKeepsBlackAndWhite) {
  zv_params params;
  params[kSplitToningShadowHue] = 0;
  params[kSplitToningShadowSaturation] = 100;
  params[kSplitToningHighlightHue] = 240;
  params[kSplitToningHighlightSaturation] = 50;
  const auto toned = [&](double level) {
    return test::RunOnColor({level, level, level}, [&](zv_pipe& pipe) { AppendStage_SplitTone(pipe, params); });
  };
  EXPECT_EQ(toned(0), std::vector<float>(3, 0));
  EXPECT_EQ(toned(1), std::vector<float>(3, 1));
  EXPECT_NEAR(toned(0.002)[0] / 0.002, 2.5, 0.1);
  EXPECT_NEAR(toned(0.002)[1] / 0.002, 0.05, 0.05);
  EXPECT_GT(toned(0.8)[2], toned(0.8)[1] + 0.05);

  // At a middle level both tints compete: a balance of 100 lets the highlights' blue win, and -100
  // the shadows' red.
  const auto blueOverRed = [&](int32_t balance) {
    params[kSplitToningBalance] = balance;
    return toned(DecodeSRGB(0.5))[2] / toned(DecodeSRGB(0.5))[0];
  };
  EXPECT_GT(blueOverRed(100), 1);
  EXPECT_LT(blueOverRed(-100), 1);
}

// Renders keep the tables of recent curves, so a setting that the key left out would bring back the old picture.
TEST(SplitTone, ARenderAfterAnyChangeTakesTheNewCurves) {
  zv_params params;
  params[kSplitToningShadowHue] = 30;
  params[kSplitToningShadowSaturation] = 60;
  params[kSplitToningHighlightHue] = 200;
  params[kSplitToningHighlightSaturation] = 60;
  const auto toned = [](const zv_params& settings) {
    const double level = DecodeSRGB(0.5);
    return test::RunOnColor({level, level, level}, [&](zv_pipe& pipe) { AppendStage_SplitTone(pipe, settings); });
  };
  const std::vector<float> before = toned(params);
  for (const auto& [setting, value] : {std::pair{kSplitToningShadowHue, 90.0},
                                       {kSplitToningShadowSaturation, 20.0},
                                       {kSplitToningHighlightHue, 300.0},
                                       {kSplitToningHighlightSaturation, 20.0},
                                       {kSplitToningBalance, 40.0}}) {
    zv_params changed = params;
    changed[setting] = value;
    EXPECT_NE(toned(changed), before) << "setting " << int(setting);
  }
  // The first settings must still find their own curves after five other sets have been rendered.
  EXPECT_EQ(toned(params), before);
}

}  // namespace
