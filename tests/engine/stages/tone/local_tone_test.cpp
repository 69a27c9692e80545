/*
 * Applies one local adjustment at a time through a gradient that covers the left half of a scene,
 * and compares the render with one that lacks the correction. Each case has to change the left,
 * leave the right nearly alone, and give the same pixels for any tiling.
 */
#include <gtest/gtest.h>

#include "settings/masks/mask.h"
#include "support/byte_picture.h"
#include "support/renders.h"

namespace {

using test::Pixels;

/// The largest difference within a range of columns.
double Change(const Pixels& a, const Pixels& b, int32_t left, int32_t right) {
  return test::MaxDifference(Pixels({0, left, a.area.b, right}, 3, a), b);
}

TEST(LocalTone, ACorrectionActsWhereItsMaskIsAndForAnyTiling) {
  struct Case {
    LocalValue value;
    float amount;
    zv_process_version version = zv_process_version::k2017;
    bool gray = false;
  };
  using enum LocalValue;
  const auto negative = test::MakeTestNegative(test::MakeScene(300, 100));
  zv_mask_gradient leftHalf;
  // The picture is 300 columns wide, so the mask fades from column 135 to column 165. The ranges
  // checked below end at 130 and start at 170, clear of the ramp.
  leftHalf.fFullPoint = {0.5, 0.45};
  leftHalf.fZeroPoint = {0.5, 0.55};

  for (const Case c : {Case{kShadows2012, 1},
                       {kHighlights2012, -1},
                       {kClarity2012, 1},
                       {kDehaze, 0.6f},
                       {kDehaze, -0.6f},
                       {kSaturation, -1},
                       {kContrast2012, 1},
                       {kToningSaturation, 1},
                       {kShadows2012, 1, zv_process_version{0x06060000}},
                       {kBrightness, 0.3f, zv_process_version::k2010},
                       {kContrast2012, 1, zv_process_version::k2017, true}}) {
    SCOPED_TRACE(LocalValueName(c.value));
    zv_params params = test::SettingsFor(*negative);
    params.fAdjust.fProcessVersion = c.version;
    params.fAdjust.SetSwitch(Switch::kConvertToGrayscale, c.gray);
    // Rendered after the process version and the grayscale switch are set, so that the correction
    // is the only difference between the two pictures.
    const Pixels plain = test::Render(*negative, params);

    zv_local_correction correction(leftHalf, c.value, c.amount);
    // The toning case needs a hue as well as a strength.
    if (c.value == kToningSaturation) correction.SetValue(kToningHue, 200);
    params.LocalCorrections().SetList(CorrectionKind::kGradient, {.fCorrections = {correction}});
    const Pixels corrected = test::Render(*negative, params);
    EXPECT_GT(Change(corrected, plain, 0, 130), 0.02);
    EXPECT_LT(Change(corrected, plain, 170, 300), 0.004);
    EXPECT_TRUE(test::RendersAlikeForAnyTiling(*negative, params));
  }
}

}  // namespace
