/*
 * Runs automatic tone, white balance and grey mix on small synthetic pictures and judges them
 * mainly by the rendered pixels, not by exact slider values. Scene makes the picture, AutoToned
 * asks for automatic tone and has the negative fill in the values, and Mean renders the result to
 * one number. The method is chosen on the negative, so it must be set before AutoToned is called.
 * The grey mix is also checked a step at a time, from covariance to component to normalized
 * weights.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/host/engine_host.h"
#include "settings/adjust/adjust_params.h"
#include "stages/automatic/auto_gray_mix.h"
#include "stages/automatic/auto_values.h"
#include "support/renders.h"

namespace {

using enum Setting;
using Color = std::array<float, 3>;

/// Greys over six stops, lit by `light`.
std::unique_ptr<zv_negative> Scene(Color light, const test::TestNegativeOptions& options = {}) {
  const auto color = [=](int32_t row, int32_t col) {
    // Integer division by 6 makes patches of 6 by 6 pixels. Noise of 0 gives 0.95 and noise of 1
    // gives 0.95 / 64, about 0.015.
    const auto level = static_cast<float>(0.95 * std::exp2(-6 * test::Noise(row / 6, col / 6, 0)));
    return Color{level * light[0], level * light[1], level * light[2]};
  };
  return test::MakeTestNegative({96, 144}, color, options);
}

double Mean(const zv_negative& negative, const zv_params& params, uint32_t plane = 1) {
  const test::Pixels pixels = test::Render(negative, params);
  double sum = 0;
  // Samples are interleaved in threes, so starting at plane and stepping by 3 stays in one
  // channel. The default is green.
  for (size_t i = plane; i < pixels.samples.size(); i += 3) sum += pixels.samples[i];
  return sum / static_cast<double>(pixels.area.PixelCount());
}

zv_params AutoToned(const zv_negative& negative, zv_process_version version = zv_process_version::k2017) {
  zv_host host;
  zv_params params = test::SettingsFor(negative);
  params.fAdjust.fProcessVersion = version;
  // This only marks the tone as automatic; AdjustParams below measures the picture and writes the
  // values.
  params.fAdjust.SetAutoTone();
  negative.AdjustParams(host, params);
  return params;
}

TEST(AutoTone, EveryMethodBringsADarkPictureBackToWhereAWellExposedOneGoes) {
  for (const auto& [version, method] : {std::pair(zv_process_version::k2010, 0),
                                        {zv_process_version::k2017, 1},
                                        {zv_process_version::k2017, 2},
                                        {zv_process_version::k2017, 3},
                                        {zv_process_version::k2017, zv_auto_tone_options::kTrainedMethod}}) {
    for (const bool raw : {false, true}) {
      SCOPED_TRACE(testing::Message() << ProcessVersionYear(version) << ", method " << method << ", raw " << raw);
      const auto good = Scene({1, 1, 1}, {.fSceneReferred = raw});
      // A quarter of the light is two stops down.
      const auto dark = Scene({0.25f, 0.25f, 0.25f}, {.fSceneReferred = raw});
      for (zv_negative* negative : {good.get(), dark.get()}) negative->SetAutoToneOptions({.fMethod = method});
      const double fixed = Mean(*dark, AutoToned(*dark, version));
      // The trained networks take the well-exposed scene down a little too, so the dark one gains less than under
      // the statistics; the check below holds every method to the same place for both.
      EXPECT_GT(fixed, Mean(*dark, test::SettingsFor(*dark)) + 0.05);
      EXPECT_NEAR(fixed, Mean(*good, AutoToned(*good, version)), 0.15);
    }
  }
}

// The statistical method's own rules, whichever method the negative would choose by itself.
std::unique_ptr<zv_negative> Statistical(std::unique_ptr<zv_negative> negative) {
  negative->SetAutoToneOptions({.fMethod = 0});
  return negative;
}

TEST(AutoTone, TakesTheDarkestTonesNearBlackAndNoFurther) {
  const auto negative = Statistical(Scene({1, 1, 1}));
  const zv_params params = AutoToned(*negative);
  EXPECT_LT(params[kBlacks2012], 0);
  // Blacks must move down without running towards the end of the slider, and the darkest rendered
  // sample must come close to black.
  EXPECT_GT(params[kBlacks2012], -80);
  const float darkest = std::ranges::min(test::Render(*negative, params).samples);
  EXPECT_LT(darkest, 0.06);
}

TEST(AutoTone, LeavesAFlatPictureAloneAndHasFixedValuesForAMergedOne) {
  const auto values = [](const zv_params& p) {
    return std::array{p[kExposure2012], p[kContrast2012], p[kHighlights2012],
                      p[kShadows2012],  p[kWhites2012],   p[kBlacks2012]};
  };
  const auto flat =
      Statistical(test::MakeTestNegative({40, 40}, [](int32_t, int32_t) { return Color{0.1f, 0.1f, 0.1f}; }));
  // One grey has no range to stretch, so the six values stay at zero.
  EXPECT_EQ(values(AutoToned(*flat)), (std::array{0, 0, 0, 0, 0, 0}));
  const auto merged = Statistical(Scene({1, 1, 1}, {.fSceneReferred = true, .fPixelType = PixelType::kFloat}));
  // Scene-referred float pixels mark the merged picture. Its values are in the order of the lambda
  // above: highlights -100, shadows 70, whites 15, blacks -15.
  EXPECT_EQ(values(AutoToned(*merged)), (std::array{0, 0, -100, 70, 15, -15}));
}

TEST(AutoTone, KeepsAValueThatWasSetAfterwardsAndItsDigestTells) {
  zv_host host;
  const auto negative = Scene({0.25f, 0.25f, 0.25f});
  zv_params params = AutoToned(*negative);
  // The stored digest matches one computed anew as long as the automatic values stand.
  EXPECT_EQ(params.fAdjust.fAutoToneDigest, ComputeAutoToneDigest(host, *negative, params));
  params[kExposure2012] = -33;
  negative->AdjustParams(host, params);
  // A second AdjustParams must not put the automatic exposure back over the one set by hand. The
  // digest computed from the edited settings then differs from the stored one, which is how the
  // edit can be told.
  EXPECT_EQ(params[kExposure2012], -33);
  EXPECT_NE(params.fAdjust.fAutoToneDigest, ComputeAutoToneDigest(host, *negative, params));
}

TEST(AutoWhite, ReducesACast) {
  for (const bool raw : {false, true}) {
    for (const Color light : {Color{0.9f, 0.8f, 0.5f}, Color{0.7f, 0.75f, 0.9f}}) {
      const auto negative = Scene(light, {.fSceneReferred = raw});
      zv_params params = test::SettingsFor(*negative);
      // The lambda takes params by reference, so its second call sees the automatic white balance.
      // The cast is the gap between mean red and mean blue, which is near zero for grey under
      // neutral light.
      const auto cast = [&] { return std::abs(Mean(*negative, params, 0) - Mean(*negative, params, 2)); };
      const double before = cast();
      params.fAdjust.SetWhiteBalanceMode(WhiteBalanceMode::kAuto);
      // AdjustParams is not called here: rendering itself has to find the automatic white.
      EXPECT_LT(cast(), 0.6 * before) << "raw " << raw << ", blue " << light[2];
    }
  }
}

TEST(AutoGrayMix, SeparatesColoursOfTheSameLuminance) {
  const auto negative = test::MakeTestNegative(
      {40, 40}, [](int32_t, int32_t col) { return col < 20 ? Color{0.594f, 0.1f, 0.1f} : Color{0.1f, 0.281f, 0.1f}; });
  zv_params params = test::SettingsFor(*negative);
  params.fAdjust.SetSwitch(Switch::kConvertToGrayscale, true);
  const auto difference = [&] {
    const test::Pixels pixels = test::Render(*negative, params);
    // Columns 5 and 35 lie well inside the red and the green half, away from the edge at 20.
    return std::abs(pixels(20, 5) - pixels(20, 35));
  };
  const float plain = difference();
  params.fAdjust.SetAutoGrayscaleMix();
  EXPECT_GT(difference(), plain + 0.15);
}

TEST(AutoGrayMix, SquaresAComponentWithoutANegativeWeightAndTakesAnyOtherAsItIs) {
  struct Case {
    // The mix has six weights, and a negative one decides how the component is normalized.
    zv_gray_mix_weights component, normalized;
  };
  // The squares in the first case are 0.36, 0.16 and 0.04 with the sum 0.56. In the third, -0.1
  // rules out squaring, and the plain sum is 0.9 - 0.1 + 0.2 = 1. The fourth and fifth sum to
  // 0.004 and -0.004, too little to divide by.
  const Case cases[] = {
      {{0.6, 0.4, 0, 0.2, 0, 0}, {0.36 / 0.56, 0.16 / 0.56, 0, 0.04 / 0.56, 0, 0}},
      // All negative: the negative sum makes them positive, unsquared.
      {{-0.6, -0.4, -0.1, -0.2, 0, -0.2}, {0.6 / 1.5, 0.4 / 1.5, 0.1 / 1.5, 0.2 / 1.5, 0, 0.2 / 1.5}},
      {{0.9, -0.1, 0, 0.2, 0, 0}, {0.9 / 1.0, -0.1 / 1.0, 0, 0.2 / 1.0, 0, 0}},
      // Summing to almost nothing: the fixed mix.
      {{0.5, -0.5, 0.004, 0, 0, 0}, {295 / 1024.0, 729 / 1024.0, 0, 295 / 1024.0, 0, 0}},
      {{-0.5, 0.5, -0.004, 0, 0, 0}, {295 / 1024.0, 729 / 1024.0, 0, 295 / 1024.0, 0, 0}},
  };
  for (const Case& c : cases) {
    const zv_gray_mix_weights normalized = NormalizedGrayMixWeights(c.component);
    for (size_t i = 0; i < normalized.size(); ++i) EXPECT_NEAR(normalized[i], c.normalized[i], 1e-12) << c.component[0];
  }
}

TEST(AutoGrayMix, ThePrincipalComponentOfColoursAlongOneLineIsThatLine) {
  const zv_gray_mix_weights line{0.5, 0.3, 0.1, 0.3, 0.1, 0.1};
  double length = 0;
  for (const double x : line) length += x * x;
  // The covariance is a multiple of the line's product with itself, so it has one direction with
  // any variance. The squares of the line sum to 0.46, and the first element must come out as 0.5
  // / sqrt(0.46), about 0.737.
  zv_gray_mix_covariance covariance;
  for (size_t i = 0; i < line.size(); ++i) {
    for (size_t j = 0; j < line.size(); ++j) covariance[i][j] = 4e6 * line[i] * line[j];
  }
  const std::optional<zv_gray_mix_weights> component = PrincipalComponent6(covariance);
  ASSERT_TRUE(component);
  // An eigenvector is fixed only up to its sign, so the sign is taken from the result.
  const double sign = (*component)[0] > 0 ? 1 : -1;
  for (size_t i = 0; i < line.size(); ++i) EXPECT_NEAR((*component)[i], sign * line[i] / std::sqrt(length), 1e-9);

  // NaN is set on both sides of the diagonal to keep the matrix symmetric; the answer is then no
  // component rather than one full of NaN.
  covariance[2][3] = covariance[3][2] = NAN;
  EXPECT_FALSE(PrincipalComponent6(covariance));
}

TEST(AutoGrayMix, AFlatPictureTakesTheFirstFeatureAndAGreyOneTheFixedMix) {
  // Nothing varies: the decomposition rotates nothing, and its first vector, the red alone, is the largest. A picture
  // of one channel takes the fixed mix, squared as any component without a negative weight.
  const auto expected = [](const zv_gray_mix_weights& weights) {
    // Going through ApplyGrayMixWeights on fresh settings turns the expected weights into slider
    // values by the same rounding as the code under test.
    zv_adjust_params adjust;
    ApplyGrayMixWeights(weights, adjust);
    return adjust;
  };
  for (const uint32_t channels : {3u, 1u}) {
    const auto negative = test::MakeTestNegative({40, 40}, [](int32_t, int32_t) { return Color{0.3f, 0.2f, 0.1f}; },
                                                 {.fChannels = channels});
    zv_host host;
    zv_params params = test::SettingsFor(*negative);
    params.fAdjust.SetSwitch(Switch::kConvertToGrayscale, true);
    params.fAdjust.SetAutoGrayscaleMix();
    negative->AdjustParams(host, params);
    // 87025 is 295 squared and 531441 is 729 squared; with 295 counted twice the squares sum to
    // 705491.
    const zv_adjust_params mix =
        expected(channels == 3 ? zv_gray_mix_weights{1, 0, 0, 0, 0, 0}
                               : zv_gray_mix_weights{87025 / 705491.0, 531441 / 705491.0, 0, 87025 / 705491.0, 0, 0});
    for (const Setting id : kGrayMixerSettings) EXPECT_EQ(params.fAdjust[id], mix[id]) << channels;
  }
}

}  // namespace
