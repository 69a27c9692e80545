/*
 * Renders small synthetic negatives with local corrections, blurs and clarity, and compares pixels
 * with a render lacking the adjustment, with the matching global slider, or with a closed formula.
 * Each test starts from SettingsFor, changes the parameters, calls Render and reads the result as
 * Pixels. Several also ask that the picture does not depend on how it is cut into tiles, since
 * these effects may read neighbouring pixels. The differences checked are relative or have
 * tolerances, not stored reference pictures.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/masks.h"
#include "support/renders.h"

namespace test {
namespace {

using enum LocalValue;

constexpr dng_point kSize{120, 200};

/// Coloured waves with some fine texture.
std::unique_ptr<zv_negative> MakeWaves() {
  return MakeTestNegative(kSize, [](int32_t row, int32_t col) {
    const auto sample = [&](uint32_t plane) {
      // Reading the scene at three times the step makes its waves three times as short, so that
      // detail fits into a picture this small.
      return static_cast<float>(std::pow(SmoothScene(3 * row, 3 * col, plane), 2) *
                                (0.8 + 0.2 * Noise(row, col, plane)));
    };
    return std::array{sample(0), sample(1), sample(2)};
  });
}

double MeanDifference(const Pixels& a, const Pixels& b, const dng_rect& area) {
  double sum = 0;
  for (int32_t row = area.t; row < area.b; ++row) {
    for (int32_t col = area.l; col < area.r; ++col) {
      for (uint32_t plane = 0; plane < 3; ++plane) sum += std::abs(a(row, col, plane) - b(row, col, plane));
    }
  }
  // The sum runs over three planes, hence the 3. The area must not be empty, as the sum is divided
  // by its pixel count.
  return sum / (3.0 * area.PixelCount());
}

struct ValueCase {
  LocalValue fSlot;
  zv_process_version fVersion = zv_process_version::k2017;
};

class EachLocalValue : public testing::TestWithParam<ValueCase> {};

TEST_P(EachLocalValue, ActsUnderItsMaskAndNowhereElse) {
  const auto negative = MakeWaves();
  zv_params plain = SettingsFor(*negative);
  // The version is set before the first render, so both renders use the same process and differ
  // only by the correction.
  plain.fAdjust.fProcessVersion = GetParam().fVersion;
  const Pixels before = Render(*negative, plain);

  zv_params params = plain;
  // The gradient's points fall at row 60, column 100 and row 66, column 140. The strips compared
  // below, columns 150 to 199 and 0 to 69, lie beyond them on either side. The hue gives the
  // toning saturation case a colour to tint with.
  AddCorrection(params, Gradient({0.5, 0.5}, {0.55, 0.7}), GetParam().fSlot, 0.8f).SetValue(kToningHue, 200);
  const Pixels after = Render(*negative, params);
  EXPECT_GT(MeanDifference(before, after, {0, 150, 120, 200}), 0.002);
  EXPECT_LT(MeanDifference(before, after, {0, 0, 120, 70}), 0.0005);
  EXPECT_TRUE(RendersAlikeForAnyTiling(*negative, params));
}

constexpr ValueCase kValueCases[] = {
    {kSaturation},
    {kToningSaturation},
    {kExposure2012},
    {kContrast2012},
    {kHighlights2012},
    {kShadows2012},
    {kWhites2012},
    {kBlacks2012},
    {kClarity2012},
    {kDehaze},
    {kTemperature},
    {kTint},
    {kBlur},
    {kMoire},
    {kDefringe},
    {kExposure, zv_process_version::k2010},
    {kClarity, zv_process_version::k2010},
    {kSharpness, zv_process_version::k2003},
};

// The names of the slots become the names of the tests and must be unique, so a slot can stand in
// the list only once, even under another process version.
INSTANTIATE_TEST_SUITE_P(LocalCorrections, EachLocalValue, testing::ValuesIn(kValueCases),
                         [](const auto& named) { return std::string(LocalValueName(named.param.fSlot)); });

TEST(LocalCorrections, AMaskOverEverythingActsLikeTheSlider) {
  const auto negative = MakeWaves();
  const Pixels before = Render(*negative, SettingsFor(*negative));
  // The scales differ: for exposure a local 0.25 matches the slider's 100, so 0.125 matches 50,
  // while for whites and clarity a local 1 matches 100.
  for (const auto& [slot, value, id, position] : {std::tuple{kExposure2012, -0.25f, Setting::kExposure2012, -100},
                                                  {kExposure2012, 0.125f, Setting::kExposure2012, 50},
                                                  {kWhites2012, 0.5f, Setting::kWhites2012, 50},
                                                  {kClarity2012, -0.8f, Setting::kClarity2012, -80}}) {
    zv_params params = SettingsFor(*negative);
    // Both points lie above the picture, so all of it is past the gradient's end and fully under
    // the mask.
    AddCorrection(params, Gradient({-2, 0}, {-1, 0}), slot, value);
    const Pixels global = Render(*negative, SettingsFor(*negative, {{id, position}}));
    // The distance to the slider's render is measured against the slider's own effect. A
    // correction that did nothing would score 1.0 times that effect and fail the limit of 0.7.
    EXPECT_LT(MeanDifference(Render(*negative, params), global, before.area),
              0.7 * MeanDifference(before, global, before.area))
        << LocalValueName(slot);
  }
}

TEST(LocalCorrections, TemperatureWarmsTintTurnsMagentaAndBlacksLift) {
  // The grey is flat and neutral, so any difference between the channels comes from the
  // correction, and one pixel is enough.
  const auto negative = MakeTestNegative({16, 16}, [](int32_t, int32_t) { return std::array{0.2f, 0.2f, 0.2f}; });
  const auto render = [&](LocalValue slot) {
    zv_params params = SettingsFor(*negative);
    AddCorrection(params, Gradient({-2, 0}, {-1, 0}), slot, 0.5f);
    return Render(*negative, params);
  };
  const Pixels warm = render(kTemperature), magenta = render(kTint);
  EXPECT_GT(warm(8, 8, 0), warm(8, 8, 2) + 0.03);
  EXPECT_GT(std::min(magenta(8, 8, 0), magenta(8, 8, 2)), magenta(8, 8, 1) + 0.01);
  EXPECT_GT(render(kBlacks2012)(8, 8), Render(*negative, SettingsFor(*negative))(8, 8) + 0.03);
}

TEST(LocalCorrections, AutoMaskStopsAtAnEdge) {
  const auto negative = MakeTestNegative(kSize, [](int32_t, int32_t col) {
    return col < 110 ? std::array{0.1f, 0.1f, 0.3f} : std::array{0.3f, 0.2f, 0.05f};
  });
  zv_params params = SettingsFor(*negative);
  const Pixels before = Render(*negative, params);
  zv_mask_paint stroke = Stroke({{0.5, 0.5}}, 0.2f);
  // The stroke is centred on column 100 and the colours change at column 110. Column 105 has the
  // colour under the dab and brightens; column 115, across the edge, must stay as it was.
  stroke.fDabs[0].fAutoMask = true;
  AddCorrection(params, stroke, kExposure2012, 0.25f);
  const Pixels after = Render(*negative, params);
  EXPECT_GT(after(60, 105, 1), before(60, 105, 1) + 0.1);
  EXPECT_NEAR(after(60, 115, 1), before(60, 115, 1), 0.002);
  EXPECT_TRUE(RendersAlikeForAnyTiling(*negative, params));
}

TEST(RadialBlur, LeavesItsCentreAndIsGaussianOutside) {
  // A step along the left edge, and noise in the middle.
  const auto negative = MakeTestNegative({200, 400}, [](int32_t row, int32_t col) {
    const auto level = static_cast<float>(col < 50 ? 0.1 : col < 150 ? 0.5 : Noise(row, col, 0));
    return std::array{level, level, level};
  });
  zv_params params = SettingsFor(*negative);
  // The output is linear so that rendered levels can be compared directly with the formula.
  params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kProPhotoLinear);
  const Pixels before = Render(*negative, params);
  AddCorrection(params, Radial({0.5, 0.65}, {0.4, 0.2}, false), kBlur, 0.5f);
  const Pixels after = Render(*negative, params);

  // The ellipse is centred on row 100, column 260. The area around it holds noise, where even a
  // slight blur would show.
  EXPECT_LT(MeanDifference(before, after, {95, 255, 105, 265}), 1e-4);
  // The step from 0.1 to 0.5 lies between columns 49 and 50, hence 49.5. Dividing by 16 means a
  // standard deviation of 16 / sqrt(2), about 11.3 pixels. The columns stop well short of the
  // noise that starts at 150.
  for (int32_t col = 10; col < 90; col += 5)
    EXPECT_NEAR(after(100, col), 0.3 + 0.2 * std::erf((col - 49.5) / 16), 0.003);
  // Column 30 at half size covers columns 60 and 61 of the full picture, and column 15 at quarter
  // size covers 60 to 63, so the mean of the outer two stands for its middle.
  const Pixels half = Render(*negative, params, {.size = dng_point(100, 200), .level = 1});
  EXPECT_NEAR(half(50, 30), (after(100, 60) + after(100, 61)) / 2, 0.005);
  // A level where the blur is narrow enough to work on the pixels themselves.
  const Pixels quarter = Render(*negative, params, {.size = dng_point(50, 100), .level = 2});
  EXPECT_NEAR(quarter(25, 15), (after(100, 60) + after(100, 63)) / 2, 0.005);
}

TEST(FullBlur, IsGaussianInLinearLightAtEveryWidth) {
  const auto negative = MakeTestNegative({200, 200}, [](int32_t row, int32_t col) {
    const float level = row >= 101 && col >= 98 ? 0.9f : 0.1f;
    return std::array{level, level, level};
  });
  zv_params params = SettingsFor(*negative);
  params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kProPhotoLinear);
  for (const double fraction : {0.15, 0.25, 0.5, 0.75, 1.0}) {
    params.fAdjust.fFullBlur.SetRadiusFraction(fraction);
    // A fraction of 0.5 gives the same divisor of 16 as the local blur above. A Gaussian separates
    // into rows and columns, so the blurred corner is the product of two steps, from 0.1 far
    // outside to 0.9 far inside.
    const auto step = [&](double distance) { return 0.5 + 0.5 * std::erf(distance / (32 * fraction)); };
    const auto corner = [&](int32_t row, int32_t col, uint32_t) {
      return 0.1 + 0.8 * step(row - 100.5) * step(col - 97.5);
    };
    EXPECT_LT(MaxDifference(Render(*negative, params), corner), 0.005) << fraction;
    EXPECT_TRUE(RendersAlikeForAnyTiling(*negative, params)) << fraction;
  }
}

TEST(Clarity, ChangesContrastAgainstTheSurroundingsAndKeepsTheMean) {
  const auto negative = MakeTestNegative({256, 512}, [](int32_t, int32_t col) {
    const float level = col / 4 % 2 ? 0.22f : 0.16f;
    return std::array{level, level, level};
  });
  const auto contrastAndMean = [&](const zv_params& params) {
    // The bars are 4 columns wide: 261 / 4 = 65 is odd and bright, 257 / 4 = 64 is even and dark.
    // The second value is the sum of both, twice the mean.
    const Pixels pixels = Render(*negative, params);
    return std::pair(pixels(128, 261) - pixels(128, 257), pixels(128, 261) + pixels(128, 257));
  };
  const zv_params plain = SettingsFor(*negative);
  zv_params legacy = SettingsFor(*negative, {{Setting::kClarity, 100}}), output = plain;
  legacy.fAdjust.fProcessVersion = zv_process_version::k2010;
  output.fView.fOutputAdjustments.fLocalContrast = 100;

  // Clarity has five sixths of its full strength at this grey.
  const auto [contrast, mean] = contrastAndMean(plain);
  for (const auto& [params, gain] :
       {std::pair{SettingsFor(*negative, {{Setting::kClarity2012, -100}}), 0.4}, {legacy, 1.42}, {output, 1.5}}) {
    const auto [newContrast, newMean] = contrastAndMean(params);
    // A gain below 1 flattens the bars and one above 1 steepens them. Comparing ratios removes the
    // effect of the output's encoding on the plain contrast.
    EXPECT_NEAR(newContrast / contrast, gain, 0.05);
    EXPECT_NEAR(newMean, mean, 0.01);
    EXPECT_TRUE(RendersAlikeForAnyTiling(*negative, params));
  }
}

}  // namespace
}  // namespace test
