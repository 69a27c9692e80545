/*
 * Checks how the engine finds the opaque part of a picture, holds crops inside it and fills what
 * is transparent. The random crop test feeds one step into the next: settings make a warp, the
 * crop is fitted to the warped picture, and polygons traced through that warp then bound a further
 * move. Positions are fractions of the picture, so its 300 columns by 200 rows enter as the ratio
 * 1.5.
 */
#include <gtest/gtest.h>

#include <random>

#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "geometry/valid_area/background_stages.h"
#include "geometry/valid_area/crop_fitting.h"
#include "geometry/valid_area/transparency_polygons.h"
#include "geometry/warp/warp_transform.h"
#include "negative/engine_negative.h"
#include "settings/params.h"
#include "support/stages.h"
#include "support/test_negative.h"

namespace {

using Point = dng_point_real64;

std::unique_ptr<zv_negative> GreyNegative() {
  return test::MakeTestNegative({200, 300}, [](int32_t, int32_t) { return std::array{0.2f, 0.2f, 0.2f}; });
}

zv_crop_params CropOf(double top, double left, double bottom, double right, double angle = 0) {
  return {.fTop = top, .fLeft = left, .fBottom = bottom, .fRight = right, .fAngle = angle, .fConstrainToWarp = true};
}

TEST(TransparencyPolygons, TracesIslandsWithTheirHolesAndIgnoresSpecks) {
  const auto negative = GreyNegative();
  negative->SetTransparencyMask(
      test::ImageOf({0, 0, 200, 300}, 1, PixelType::kUint8, [](int32_t v, int32_t h, uint32_t) {
        // The conditions are tried in order, so the hole wins over the rectangle around it. The
        // 0.95 disc is traced and the 0.85 around it is not, so the opacity that counts lies
        // between them. The speck at the lower left is 9 by 9 pixels.
        if (dng_rect(40, 40, 60, 60).Contains(dng_point(v, h))) return 0.0;
        if (dng_rect(0, 0, 100, 150).Contains(dng_point(v, h)) || (v > 190 && h < 9)) return 1.0;
        return std::hypot(v - 140, h - 230) < 50 ? 0.95 : 0.85;
      }));
  zv_host host;
  const std::vector<zv_polygon> polygons = GetTransparencyPolygons(host, *negative, nullptr);
  ASSERT_EQ(polygons.size(), 2u);
  EXPECT_EQ(polygons[0].Points().size(), 4u);
  // The rectangle's 15000 of 60000 pixels give 0.25, so the hole's 400 pixels are not taken off;
  // that would give about 0.243.
  EXPECT_NEAR(polygons[0].SignedArea(), 0.25, 1e-12);
  EXPECT_NEAR(polygons[1].SignedArea() * 200 * 300, 3.14 * 50 * 50, 250);
}

TEST(CropFitting, KeepsCropsOnTheWarpedPictureAndInShape) {
  const auto negative = GreyNegative();
  std::mt19937 random;
  const auto uniform = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  for (int round = 0; round < 40; ++round) {
    zv_params params;
    params[Setting::kPerspectiveVertical] = uniform(-60, 60);
    params[Setting::kPerspectiveRotate] = uniform(-100, 100);
    params[Setting::kPerspectiveX] = uniform(-3000, 3000);
    params[Setting::kLensManualDistortionAmount] = uniform(-50, 50);
    const auto warp = negative->MakeWarpTransform(params, true);
    const auto expectCovered = [&](const zv_crop_params& crop) {
      EXPECT_TRUE(crop.IsValid()) << round;
      for (const Point corner : crop.Corners(1.5)) {
        const Point source = warp->UnwarpPoint(corner);
        // Lets a corner lie 0.01 outside the picture, which is 2 rows or 3 columns.
        EXPECT_LT(std::max(std::abs(source.v - 0.5), std::abs(source.h - 0.5)), 0.51) << round;
      }
    };

    zv_crop_params crop = round % 2 ? CropOf(0, 0, 1, 1) : CropOf(0.1, 0.3, 0.8, 0.7, uniform(-15, 15));
    const double shape = crop.AspectRatio(1.5);
    ConstrainCropToImage(crop, *negative, params);
    expectCovered(crop);
    EXPECT_NEAR(crop.AspectRatio(1.5), shape, 1e-6) << round;
    EXPECT_GT(crop.fBottom - crop.fTop, 0.35) << round;

    zv_host host;
    const std::vector<zv_polygon> polygons = GetTransparencyPolygons(host, *negative, warp.get());
    // A copy, because the move changes the crop while the reference has to keep the fitted one.
    const zv_crop_params reference = crop;
    MoveWithinValidArea(crop, {uniform(-9, 9) / 9.0, uniform(-9, 9) / 9.0}, round % 3 ? &reference : nullptr,
                        {polygons, 1.5});
    expectCovered(crop);
  }
}

TEST(CropFitting, MovesAsFarAsThePictureAllowsAndReshapes) {
  zv_crop_params crop = CropOf(0.2, 0.3, 0.8, 0.5);
  MoveWithinValidArea(crop, {0.1, -2}, nullptr, {});
  // Down, the whole 0.1 fits; to the left the crop stops at the edge after 0.3 of the 2 asked for.
  EXPECT_NEAR(crop.fTop, 0.3, 1e-9);
  EXPECT_NEAR(crop.fLeft, 0, 1e-9);
  SetAspectRatio(crop, 1.5, 1);
  // The crop is 0.6 high and 0.2 wide, so it stays upright and 1.5 is taken as 1 / 1.5. Its centre
  // stays at 0.6, half of the sum below.
  EXPECT_NEAR(crop.AspectRatio(1), 1 / 1.5, 1e-9);
  EXPECT_NEAR(crop.fTop + crop.fBottom, 1.2, 1e-9);
}

TEST(Backgrounds, ShowThroughInProportionToTransparency) {
  const auto over = [](double alpha, const test::Appender& append) {
    return test::RunOnColor({0.25, alpha}, append, BufferType::k16).at(0);
  };
  const auto matte = [](zv_matte_options options) {
    return [=](zv_pipe& pipe) { AppendStage_SolidMatte(pipe, 1, options); };
  };
  EXPECT_NEAR(over(1, matte({.fLevel = 65535})), 0.25, 1e-4);
  EXPECT_NEAR(over(0.5, matte({.fLevel = 65535})), 0.625, 1e-4);
  // Mixed as square roots, 0.5 and 1 average to 0.75, whose square is 0.5625; the wider tolerance
  // admits a curve close to that.
  EXPECT_NEAR(over(0.5, matte({.fLevel = 65535, .fNonlinear = true})), 0.5625, 0.005);
  EXPECT_NEAR(over(0.5, matte({.fLevel = 65535, .fOnlyTransparent = true})), 0.25, 1e-4);
  EXPECT_EQ(over(0, matte({.fLevel = 65535, .fOnlyTransparent = true})), 1);
  EXPECT_NEAR(over(0, [](zv_pipe& pipe) { AppendStage_Checkerboard(pipe, 1, 8, {0, 100}); }), 0.625, 1e-4);
}

}  // namespace
