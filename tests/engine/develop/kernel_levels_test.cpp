#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "kernels/kernel_setup.h"
#include "render/cache/result_cache.h"
#include "support/byte_picture.h"
#include "support/dng_files.h"
#include "support/masks.h"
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

// The edge of a radial blur's mask may fall in any lane of a vector; wherever the mask leaves the picture alone, both
// levels keep every sample as it was.
TEST(KernelLevels, RadialBlurLeavesTheOutsideOfItsMaskAtEveryAlignment) {
  const auto negative = MakeTestNegative({96, 160}, [](int32_t row, int32_t col) {
    const auto sample = [&](uint32_t plane) { return static_cast<float>(0.2 + 0.6 * Noise(row, col, plane)); };
    return std::array{sample(0), sample(1), sample(2)};
  });
  for (int32_t shift = 0; shift < 8; ++shift) {
    SCOPED_TRACE("centre moved by " + std::to_string(shift));
    zv_params params = SettingsFor(*negative);
    const std::array plain{RenderAtLevel(*negative, params, false), RenderAtLevel(*negative, params, true)};
    AddCorrection(params, Radial({0.5, (80.0 + shift) / 160}, {0.45, 0.4}, false, 20), LocalValue::kBlur, 1);
    const std::array blurred{RenderAtLevel(*negative, params, false), RenderAtLevel(*negative, params, true)};
    int32_t kept = 0, changed = 0;
    for (int32_t y = plain[0].area.t; y < plain[0].area.b; ++y) {
      for (int32_t x = plain[0].area.l; x < plain[0].area.r; ++x) {
        for (uint32_t plane = 0; plane < 3; ++plane) {
          const bool outside = blurred[0](y, x, plane) == plain[0](y, x, plane);
          (outside ? kept : changed) += 1;
          if (outside == (blurred[1](y, x, plane) == plain[1](y, x, plane)) &&
              (!outside || blurred[1](y, x, plane) == blurred[0](y, x, plane)))
            continue;
          ADD_FAILURE() << "row " << y << ", column " << x << ", plane " << plane << " is "
                        << (outside ? "kept" : "blurred") << " only with the portable routines";
          return SetupKernelSuite(true);
        }
      }
    }
    // The mask leaves the middle of its ellipse alone and blurs the corners.
    EXPECT_GT(kept, 3 * 96 * 160 / 25) << kept;
    EXPECT_GT(changed, 3 * 96 * 160 / 10) << changed;
  }
  SetupKernelSuite(true);
}

}  // namespace
}  // namespace test
