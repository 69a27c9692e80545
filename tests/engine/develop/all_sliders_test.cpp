/*
 * Renders small synthetic negatives through the develop pipeline and checks that its sliders stay
 * well behaved at their limits, in either sample format, and however the work is divided. Each
 * test builds parameters with SettingsFor, changes one slider or many, renders, and examines the
 * pixels. Flat and tiny pictures serve to provoke divisions by zero, while a synthetic scene
 * serves where two renders are compared. White balance, fade and the blurs have no Setting of
 * their own, so they are edited directly in the parameters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "foundation/host/engine_host.h"
#include "support/byte_picture.h"
#include "support/masks.h"
#include "support/renders.h"
#include "support/stages.h"

namespace {

using enum Setting;
using Color = std::array<float, 3>;

// Three tests go through this list: the one at both ends, the comparison of sample formats and the
// one of tiles and threads. A slider added here is covered by them all, and has to accept the
// values 40 and 60 as well as its limits.
constexpr Setting kSliders[] = {kExposure2012,
                                kContrast2012,
                                kHighlights2012,
                                kShadows2012,
                                kWhites2012,
                                kBlacks2012,
                                kClarity2012,
                                kDehaze,
                                kVibrance,
                                kSaturation,
                                kHueAdjustmentRed,
                                kSaturationAdjustmentRed,
                                kLuminanceAdjustmentRed,
                                kSplitToningShadowSaturation,
                                kSplitToningHighlightSaturation,
                                kSplitToningBalance,
                                kVignetteAmount,
                                kPostCropVignetteAmount,
                                kGrainAmount,
                                kGrainSize,
                                kSharpness,
                                kLuminanceSmoothing,
                                kColorNoiseReduction};

// Pictures without any variation leave contrast, noise and range at zero wherever a stage measures
// them. The sizes of one pixel, and of one by seventy, add edges without neighbours, and the last
// picture has a single channel.
std::vector<std::unique_ptr<zv_negative>> PlainPictures() {
  std::vector<std::unique_ptr<zv_negative>> pictures;
  const auto add = [&](dng_point size, Color color, uint32_t channels = 3) {
    pictures.push_back(test::MakeTestNegative(size, [=](int32_t, int32_t) { return color; }, {.fChannels = channels}));
  };
  for (const Color color : {Color{0, 0, 0}, {1, 1, 1}, {0.2f, 0.2f, 0.2f}, {1, 0, 0}}) add({12, 16}, color);
  add({1, 1}, {0.3f, 0.2f, 0.1f});
  add({1, 70}, {0.3f}, 1);
  return pictures;
}

TEST(AllSliders, PlainPicturesRenderAtBothEndsOfEach) {
  for (const auto& negative : PlainPictures()) {
    for (const Setting id : kSliders) {
      // The limits come from the setting itself, so the test follows along if a range is changed.
      for (const int32_t value : {SettingMinimum(id), SettingMaximum(id)}) {
        // Rendered to 32-bit samples, because these can carry a NaN or an infinity as far as the
        // check; integers could not show one.
        const test::Pixels pixels =
            test::Render(*negative, test::SettingsFor(*negative, {{id, value}}), {.bufferType = BufferType::k32});
        EXPECT_TRUE(std::ranges::all_of(pixels.samples, [](float sample) { return std::isfinite(sample); }))
            << SettingName(id) << " " << value;
      }
    }
  }
}

TEST(AllSliders, PlainPicturesRenderAtBothEndsOfThoseThatAreNotSettings) {
  // Each at rest, and at its far end.
  using Edit = std::function<void(zv_params&, bool)>;
  const std::pair<const char*, Edit> edits[] = {
      {"white balance",
       [](zv_params& params, bool high) {
         // This edit sets a value for either case: high is the far end in one direction, low the
         // far end in the other.
         params.fAdjust.SetCustomTempTint(high ? zv_temp_tint{100, 100} : zv_temp_tint{-100, -100});
       }},
      {"fade",
       [](zv_params& params, bool high) {
         // Lifts black to 70 and lowers white to 185. When not high, the curve is left as
         // SettingsFor made it.
         if (high) params.fAdjust.fToneCurve2012.fChannels[zv_tone_curve::kMaster] = {{0, 70}, {255, 185}};
       }},
      {"full blur", [](zv_params& params, bool high) { params.fAdjust.fFullBlur.SetRadiusFraction(high ? 1 : 0); }},
      {"radial blur",
       [](zv_params& params, bool high) {
         // The correction is added in both cases, so a mask whose amount is 0 is rendered too.
         test::AddCorrection(params, test::Radial({0.5, 0.5}, {0.3, 0.3}, false), LocalValue::kBlur, high ? 1 : 0);
       }},
  };
  for (const auto& negative : PlainPictures()) {
    for (const auto& [name, edit] : edits) {
      for (const bool high : {false, true}) {
        // Fresh parameters each time, since an edit changes them in place and must not carry over
        // into the next.
        zv_params params = test::SettingsFor(*negative);
        edit(params, high);
        const test::Pixels pixels = test::Render(*negative, params, {.bufferType = BufferType::k32});
        EXPECT_TRUE(std::ranges::all_of(pixels.samples, [](float sample) { return std::isfinite(sample); }))
            << name << " " << high;
      }
    }
  }
}

TEST(AllSliders, SixteenBitSamplesGiveWhatFloatingPointOnesGive) {
  // A stage that took signed samples for unsigned ones, or the reverse, would turn the middle tones over. The older
  // process has sliders and stages of its own.
  constexpr Setting kOlderSliders[] = {kExposure,
                                       kShadows,
                                       kBrightness,
                                       kContrast,
                                       kFillLight,
                                       kClarity,
                                       kSharpness,
                                       kLuminanceSmoothing,
                                       kColorNoiseReduction,
                                       kHighlightRecovery};
  const auto negative = test::MakeTestNegative(test::MakeScene(128, 96));
  // Applies one slider at a time and renders it twice, with nothing but the sample format
  // differing.
  const auto compare = [&](zv_process_version version, std::span<const Setting> sliders) {
    for (const Setting id : sliders) {
      zv_params params = test::SettingsFor(*negative, {{id, 60}});
      params.fAdjust.fProcessVersion = version;
      const auto render = [&](BufferType type) { return test::Render(*negative, params, {.bufferType = type}); };
      // 50 dB allows a root mean square error of about 1/316 of the peak, which is room for
      // rounding but not for a shifted or folded tone.
      EXPECT_GT(test::PSNR(render(BufferType::k16), render(BufferType::k32)), 50) << SettingName(id);
    }
  };
  // Each list goes with the process version its sliders belong to; three of the settings are in
  // both lists.
  compare(zv_process_version::k2017, kSliders);
  compare(zv_process_version::k2003, kOlderSliders);
}

TEST(AllSliders, TheLocalOnesFindNothingToDoInAFlatGrey) {
  // A NaN on the way would be pinned to black, where it could not be told from a result.
  for (const float level : {0.0f, 0.2f, 1.0f}) {
    for (const Setting id : {kHighlights2012, kShadows2012, kClarity2012, kDehaze}) {
      for (const int32_t value : {-100, 100}) {
        // These sliders work on differences from the surroundings, and a flat picture has none, so
        // either extreme has to return the level it was given. The second channel stands for all
        // three, as the input is neutral.
        EXPECT_NEAR(test::RenderColor({level, level, level}, {{id, value}})[1], level, 0.01)
            << SettingName(id) << " " << value;
      }
    }
  }
}

TEST(AllSliders, PlainPicturesGetAutomaticValuesWithinTheLimits) {
  zv_host host;
  for (const auto& negative : PlainPictures()) {
    for (const auto version : {zv_process_version::k2010, zv_process_version::k2017}) {
      zv_params params = test::SettingsFor(*negative);
      params.fAdjust.fProcessVersion = version;
      // These calls only ask for automatic values. AdjustParams works them out from the picture,
      // so it has to come after them and before the checks.
      params.fAdjust.SetAutoTone();
      params.fAdjust.SetAutoGrayscaleMix();
      params.fAdjust.SetWhiteBalanceMode(WhiteBalanceMode::kAuto);
      negative->AdjustParams(host, params);
      // Goes through every setting, not just the automatic ones, so a value pushed out of range as
      // a side effect is found too.
      for (const Setting id : kAllSettings) EXPECT_TRUE(IsSettingInRange(id, params[id])) << SettingName(id);
      EXPECT_TRUE(params.fAdjust.fResolvedWhite.IsValid());
    }
  }
}

TEST(AllSliders, TogetherDependNeitherOnTilesNorOnThreads) {
  // Each render has a negative of its own, so that it also estimates the masks itself.
  const auto render = [](uint32_t threads, int32_t tileSide) {
    // Holds for the length of the lambda, so it must be in place before the render and is gone
    // before the next call sets its own tile side.
    const test::ScopedPipeOptions options({.fBaseTileSide = tileSide});
    const auto negative = test::MakeTestNegative(test::MakeScene(420, 290));
    zv_params params = test::SettingsFor(*negative);
    // All sliders are on together, so a stage that reads its neighbours gets input that other
    // stages have already changed.
    for (const Setting id : kSliders) params[id] = 40;
    // The same seed for both renders; with different grain they could not be equal.
    params.fAdjust.fGrainSeed = 7;
    // The sliders that are not settings of their own: white balance, fade, and the two blurs.
    params.fAdjust.SetCustomTempTint({25, 20});
    // Bends only the ends: 0 goes to 40 and 255 to 215, while 100 and 155 stay where they are.
    params.fAdjust.fToneCurve2012.fChannels[zv_tone_curve::kMaster] = {{0, 40}, {100, 100}, {155, 155}, {255, 215}};
    params.fAdjust.fFullBlur.SetRadiusFraction(0.1);
    test::AddCorrection(params, test::Radial({0.5, 0.5}, {0.3, 0.3}, false), LocalValue::kBlur, 0.1f);
    return test::Render(*negative, params, {.threads = threads});
  };
  // A picture of 420 by 290 fits into one tile of 512, but takes 7 by 5 tiles of 64. The
  // difference must be exactly 0, so neither seams between tiles nor the order in which threads
  // finish may show.
  EXPECT_EQ(test::MaxDifference(render(1, 512), render(8, 64)), 0);
}

}  // namespace
