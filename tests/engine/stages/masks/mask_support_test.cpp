/*
 * Tests three helpers that masks depend on: the render info, which places dabs on a level's grid
 * and sums up settings in digests; the cache that samples the colour under a dab; and the
 * transform that resamples a small mask to the grid of a render. The first two share a picture
 * that is even on the left and noisy on the right. The third runs inside a small pipe stage, once
 * for each type of buffer.
 */
#include <gtest/gtest.h>

#include "foundation/host/engine_host.h"
#include "render/context/level_geometry.h"
#include "render/context/mask_transform.h"
#include "render/pipe/pipe.h"
#include "stages/masks/color_mask_cache.h"
#include "stages/masks/render_info.h"
#include "support/renders.h"
#include "support/stages.h"

namespace test {
namespace {

/// Grey on the left, and noise on the right.
std::unique_ptr<zv_negative> MakeHalves() {
  return MakeTestNegative({400, 600}, [](int32_t row, int32_t col) {
    const auto sample = [&](uint32_t plane) { return col < 300 ? 0.18f : static_cast<float>(Noise(row, col, plane)); };
    return std::array{sample(0), sample(1), sample(2)};
  });
}

TEST(MaskRenderInfo, FollowsTheGridAndTheWarp) {
  const auto negative = MakeHalves();
  const zv_params plain = SettingsFor(*negative);
  const zv_level_geometry half(*negative, 1);
  const zv_local_correction_render_info info(*negative, &plain, half);
  // Level 1 is 200 by 300 pixels, so the centre is row 100, column 75 and the radius 37.5. The
  // edges 62.5, 37.5, 137.5 and 112.5 are rounded outwards.
  EXPECT_EQ(info.DabBounds({0.5, 0.25}, 0.125), dng_rect(62, 37, 138, 113));

  const auto digests = [&](SettingValues values) {
    const zv_params params = SettingsFor(*negative, values);
    const zv_local_correction_render_info other(*negative, &params, half);
    // The pair tells whether the geometry and then the render digest equal those of the plain
    // settings.
    return std::pair(other.GeometryDigest() == info.GeometryDigest(), other.RenderDigest() == info.RenderDigest());
  };
  EXPECT_EQ(digests({{Setting::kExposure2012, 50}}), std::pair(true, true));
  // Noise smoothing moves no pixel, so the geometry digest stays while the render digest changes.
  EXPECT_EQ(digests({{Setting::kLuminanceSmoothing, 50}}), std::pair(true, false));
  EXPECT_EQ(digests({{Setting::kPerspectiveVertical, 50}}), std::pair(false, false));
}

TEST(ColorMaskCache, SamplesTheColourUnderADab) {
  zv_host host;
  const auto negative = MakeHalves();
  zv_params params = SettingsFor(*negative);
  params.fView.SetRenderKind(RenderKind::kScreen);
  const auto cache = GetColorMaskCache(host, *negative, params);
  EXPECT_EQ(GetColorMaskCache(host, *negative, params), cache);

  const zv_color_sample grey = cache->GetSample({0.5, 0.2}, 0.1);
  // A linear grey of 0.18 has a CIE lightness of about 49.5, stored here on a scale from 0 to 1.
  // The dab spans columns 60 to 180, well within the grey half.
  EXPECT_NEAR(grey.fMean[0], 0.495, 0.01);
  EXPECT_NEAR(grey.fMean[1], 0.5, 0.02);
  // The figure is lower over noise than over even grey, so a higher fSpread goes with more uniform
  // colour.
  EXPECT_LT(cache->GetSample({0.5, 0.8}, 0.05).fSpread[1], grey.fSpread[1]);
  // A point this far out must not overflow on its way to a pixel position; it yields the grey of
  // the near edge.
  EXPECT_NEAR(cache->GetSample({-1e30, -1e30}, 0.1).fMean[0], grey.fMean[0], 1e-4);
}

/// Replaces the picture by a mask.
class zv_stage_show_mask final : public zv_pipe_stage {
 public:
  zv_stage_show_mask(std::shared_ptr<const dng_image> mask, const zv_level_geometry& level)
      : zv_pipe_stage({.fPlanes = 1, .fSupports16 = Samples16::kSigned, .fSupports32 = true}),
        fMask(std::move(mask), 1, level) {}

  // Passes the setup on to the transform ahead of the first buffer.
  void Prepare(const zv_stage_setup& setup) override { fMask.Prepare(setup); }
  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect&) override {
    fMask.Process(worker, buffer);
  }
  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect&) override {
    fMask.Process(worker, buffer);
  }

 private:
  zv_mask_transform fMask;
};

TEST(MaskTransform, BringsASmallMaskToTheGrid) {
  const auto negative = MakeHalves();
  zv_level_geometry level(*negative, 0);
  // Scales the source by a half and cuts off 20 rows and 30 columns. The centre of row 0, at 0.5,
  // comes from source row 41, which is 41 / 400 = 0.1025 of the height, the same as 20.5 / 200
  // below.
  level.fSourceTransform = dng_matrix_3by3(0.5, 0, -20, 0, 0.5, -30, 0, 0, 1);
  // A linear ramp is unchanged by linear interpolation, so the expected values need no model of
  // the resampling.
  const auto ramp = [](double v, double h) { return 0.3 * v + 0.6 * h; };
  const std::shared_ptr mask =
      ImageOf({0, 0, 100, 150}, 1, PixelType::kUint16,
              [&](int32_t row, int32_t col, uint32_t) { return ramp((row + 0.5) / 100, (col + 0.5) / 150); });
  // Its samples are replaced by the mask; the image is there for its area.
  const auto grid = ImageOf({0, 0, 150, 240}, 1, PixelType::kUint16, Flat({0}));
  const auto expected = [&](int32_t row, int32_t col, uint32_t) {
    return ramp((row + 20.5) / 200, (col + 30.5) / 300);
  };
  for (const BufferType type : {BufferType::k16, BufferType::k32}) {
    const auto append = [&](zv_pipe& pipe) { pipe.Append<zv_stage_show_mask>(mask, level); };
    EXPECT_LT(MaxDifference(RunStages(*grid, append, {.bufferType = type}), expected), 3e-4);
  }
}

}  // namespace
}  // namespace test
