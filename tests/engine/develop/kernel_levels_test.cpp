#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "kernels/kernel_setup.h"
#include "render/cache/result_cache.h"
#include "support/byte_picture.h"
#include "support/dng_files.h"
#include "support/renders.h"
#include "support/temporary_folder.h"

namespace test {
namespace {

using enum Setting;

/// Most sliders of the edit page, each moved well away from its default.
constexpr SettingValues kMovedSliders = {
    {kExposure2012, 50},
    {kContrast2012, 20},
    {kHighlights2012, -40},
    {kShadows2012, 40},
    {kWhites2012, 15},
    {kBlacks2012, -20},
    {kClarity2012, 30},
    {kDehaze, 30},
    {kVibrance, 25},
    {kSaturation, 15},
    {kSharpness, 40},
    {kLuminanceSmoothing, 30},
    {kColorNoiseReduction, 30},
    {kHueAdjustmentRed, 20},
    {kSaturationAdjustmentBlue, -30},
    {kLuminanceAdjustmentGreen, 20},
    {kSplitToningShadowHue, 200},
    {kSplitToningShadowSaturation, 30},
    {kSplitToningHighlightHue, 50},
    {kSplitToningHighlightSaturation, 30},
    {kParametricShadows, 20},
    {kPostCropVignetteAmount, -30},
    {kVignetteAmount, 20},
    {kGrainAmount, 30},
};

Pixels RenderAtLevel(const zv_negative& negative, const zv_params& params, bool useVector) {
  SetupKernelSuite(useVector);
  negative.RenderCaches().Clear();
  PurgeStageResultCache();
  return Render(negative, params);
}

/// The largest difference of two renders in 8-bit codes.
int LargestDifference(const Pixels& a, const Pixels& b) {
  int largest = 0;
  for (int32_t y = a.area.t; y < a.area.b; ++y) {
    for (int32_t x = a.area.l; x < a.area.r; ++x) {
      for (uint32_t plane = 0; plane < a.planes; ++plane)
        largest = std::max(largest, std::abs(a.Level8(y, x, plane) - b.Level8(y, x, plane)));
    }
  }
  return largest;
}

// The vector forms of the kernels may round otherwise than their portable routines, which two codes cover; at one
// level, the tiling changes nothing.
TEST(KernelLevels, RenderAlikeAndTileAlikeWithEverySliderMoved) {
  TemporaryFolder folder;
  const std::string dng = folder / "mosaic.dng";
  WriteFile(dng, MakeTestDNG(MakeScene(300, 200)));
  for (const auto& negative : {MakeTestNegative(MakeScene(300, 200)), OpenNegative(dng)}) {
    const zv_params params = SettingsFor(*negative, kMovedSliders);
    const Pixels portable = RenderAtLevel(*negative, params, false);
    const Pixels vector = RenderAtLevel(*negative, params, true);
    ASSERT_EQ(portable.area, vector.area);
    EXPECT_LE(LargestDifference(portable, vector), 2);
    EXPECT_TRUE(RendersAlikeForAnyTiling(*negative, params));
    SetupKernelSuite(false);
    EXPECT_TRUE(RendersAlikeForAnyTiling(*negative, params));
  }
  SetupKernelSuite(true);
}

}  // namespace
}  // namespace test
