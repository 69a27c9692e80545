/*
 * Renders small pictures with a dark region under the 2010 process and linear output, so that the
 * quotient of two renders at a pixel is the gain that the slider gave it. The settings helper
 * keeps the baseline and the lifted render alike in everything but the sliders passed in.
 */
#include <gtest/gtest.h>

#include "support/masks.h"
#include "support/renders.h"

namespace test {
namespace {

/// Linear from the camera to the output, but for the sliders given.
zv_params LegacySettings(const zv_negative& negative, SettingValues values) {
  zv_params params = SettingsFor(negative, values);
  params.fAdjust.fProcessVersion = zv_process_version::k2010;
  params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kProPhotoLinear);
  params.fView.fStopAfterExposure = true;
  return params;
}

TEST(FillLight, LiftsAShadowAsAWholeAndLeavesNoHalo) {
  for (const uint32_t channels : {1, 3}) {
    const auto negative = MakeTestNegative({150, 300},
                                           [](int32_t row, int32_t col) {
                                             const float level = col >= 150 ? 0.8f : row % 2 ? 0.011f : 0.01f;
                                             return std::array{level, level, level};
                                           },
                                           {.fChannels = channels});
    const Pixels before = Render(*negative, LegacySettings(*negative, {}));
    zv_params params = LegacySettings(*negative, {{Setting::kFillLight, 50}});
    const Pixels after = Render(*negative, params);
    // The two rows hold the darker and the lighter stripe, which must rise by one factor. Columns
    // 148 and 151 lie close to the edge at 150, where a halo would make the gain differ from that
    // at columns 20 and 280.
    for (const int32_t row : {70, 71}) {
      for (const int32_t col : {20, 148}) EXPECT_NEAR(after(row, col) / before(row, col), 3.65, 0.2);
      for (const int32_t col : {151, 280}) EXPECT_NEAR(after(row, col) / before(row, col), 1, 0.02);
    }
    EXPECT_TRUE(RendersAlikeForAnyTiling(*negative, params));
    // Level 1 halves the picture, so its pixel (35, 10) stands for (70, 20) here.
    EXPECT_NEAR(Render(*negative, params, {.size = dng_point(75, 150), .level = 1})(35, 10), after(70, 20), 0.01);

    // Both ends of the gradient lie outside the picture. An amount of 0.25 must double the pixel,
    // on top of the fill light already in the settings.
    AddCorrection(params, Gradient({-2, 0}, {-1, 0}), LocalValue::kExposure, 0.25f);
    EXPECT_NEAR(Render(*negative, params)(70, 20) / after(70, 20), 2, 0.02);
  }
}

TEST(FillLight, AFlatPictureStaysFlatAndIsLifted) {
  for (const dng_point size : {dng_point(1, 1), dng_point(20, 30)}) {
    const auto negative = MakeTestNegative(size, [](int32_t, int32_t) { return std::array{0.05f, 0.05f, 0.05f}; });
    const float before = Render(*negative, LegacySettings(*negative, {}))(0, 0);
    const Pixels after = Render(*negative, LegacySettings(*negative, {{Setting::kFillLight, 100}}));
    EXPECT_GT(after(0, 0), 2 * before);
    EXPECT_LT(MaxDifference(after, Flat({after(0, 0), after(0, 0), after(0, 0)})), 0.001);
  }
}

}  // namespace
}  // namespace test
