/*
 * Checks how a crop, stored as two opposite corners and an angle, becomes pixel corners and an
 * affine transform, and how it is fitted and validated. Expected corners come from separate
 * trigonometry, so an error in the crop's own geometry cannot cancel itself out. Points are
 * vertical first, and crop coordinates are fractions of the image's height and width. A crop
 * without area passes validation, so it has to go through ConstrainToImage before a transform is
 * made from it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/geometry/quad.h"
#include "foundation/math/matrix.h"
#include "settings/geometry/crop_params.h"
#include "support/raises.h"

namespace {

/// Built from a centre, a size and an angle, without the crop's own geometry.
zv_crop_corners Rectangle(dng_point_real64 center, double width, double height, double degrees, double aspect) {
  const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
  const auto corner = [&](double x, double y) {
    // Sizes are in units of the image height, so the horizontal part is divided by the aspect
    // ratio: at angle 0 and aspect 1.5, an x of 0.3 becomes 0.2 of the width.
    return center + dng_point_real64(s * x + c * y, (c * x - s * y) / aspect);
  };
  return {corner(-width / 2, -height / 2), corner(width / 2, -height / 2), corner(width / 2, height / 2),
          corner(-width / 2, height / 2)};
}

zv_crop_params CropOf(const zv_crop_corners& corners, double angle) {
  // Corners 0 and 2 are the top left and bottom right of the turned rectangle, not its bounding
  // box. A very narrow crop at 45 degrees therefore has a left value greater than its right.
  return {corners[0].v, corners[0].h, corners[2].v, corners[2].h, angle};
}

TEST(Crop, TransformSendsItsCornersToThoseOfTheOutputAtAnyAngle) {
  const dng_rect area(10, 20, 410, 620);
  const dng_point_real64 output[] = {{0, 0}, {0, 300}, {200, 300}, {200, 0}};
  for (double angle = -45; angle <= 45; angle += 2.5) {
    for (const double width : {1e-4, 0.1, 0.6}) {
      const zv_crop_corners corners = Rectangle({0.45, 0.55}, width, 0.3, angle, 1.5);
      const zv_crop_params crop = CropOf(corners, angle);
      ASSERT_NEAR(crop.AspectRatio(1.5), width / 0.3, 1e-9);

      const dng_matrix transform = crop.MakeTransform(1.5, area, {200, 300}, {});
      for (size_t i = 0; i < corners.size(); ++i) {
        // Converts fractions to pixels of the area, which starts at (10, 20) and measures 400 by
        // 600.
        const dng_point_real64 pixel(10 + 400 * corners[i].v, 20 + 600 * corners[i].h);
        ASSERT_LT(Distance(MapAffine(transform, pixel), output[i]), 1e-5) << angle << ", corner " << i;
      }
    }
  }
}

TEST(Crop, UprightCropsStartOnAPixelAndCoverAtLeastOne) {
  const dng_rect area(0, 0, 1000, 1000);
  // The left edge falls at pixel 100.4 and the width is 400.2 pixels. Both snap to whole pixels,
  // leaving a pure shift by 100 without resampling.
  const dng_matrix transform = zv_crop_params{0, 0.1004, 1, 0.5006}.MakeTransform(1, area, {1000, 400}, area.Size());
  EXPECT_TRUE(transform.AlmostEqual(dng_matrix_3by3(1, 0, 0, 0, 1, -100, 0, 0, 1), 1e-9));
  // This crop is a tenth of a pixel wide and must count as one pixel, not round to an empty width.
  EXPECT_NO_THROW((zv_crop_params{0, 0.5, 1, 0.5001}.MakeTransform(1, area, {1000, 1}, area.Size())));
}

TEST(Crop, FittingKeepsItsShapeAndBringsItInside) {
  for (double angle = -45; angle <= 45; angle += 15) {
    for (const double width : {0.5, 2.0}) {
      zv_crop_params crop = CropOf(Rectangle({0.1, 0.9}, width, 0.5, angle, 1.5), angle);
      crop.FitToImage(1.5);
      EXPECT_NEAR(crop.AspectRatio(1.5), width / 0.5, 1e-9);
      for (const auto [v, h] : crop.Corners(1.5)) EXPECT_LT(std::max(std::abs(v - 0.5), std::abs(h - 0.5)), 0.5 + 1e-9);
      // A corner may lie on the far edge, such as row 401, so the containing rectangle is one
      // larger in both directions.
      for (const dng_point p : crop.PixelCorners({401, 601}, 1.5)) EXPECT_TRUE(dng_rect(0, 0, 402, 602).Contains(p));
    }
  }
  EXPECT_EQ(zv_crop_params::FullFrame().PixelCorners({400, 600}, 1.5),
            (std::array<dng_point, 4>{{{0, 0}, {0, 600}, {400, 600}, {400, 0}}}));
}

TEST(Crop, ValidityTestsTheEdgesOnlyWhileBounded) {
  EXPECT_FALSE(zv_crop_params().IsValid());
  // Bounded edges tolerate an overshoot of 2e-7 but not 3e-7.
  EXPECT_TRUE((zv_crop_params{0, 0, 1.0000002, 1, 45}.IsValid()));
  EXPECT_FALSE((zv_crop_params{0, 0, 1.0000003, 1}.IsValid()));
  EXPECT_FALSE((zv_crop_params{0, 0, 1, 1, NAN}.IsValid()));
  EXPECT_TRUE((zv_crop_params{.fTop = -3, .fBottom = 4, .fRight = 1, .fBounds = false}.IsValid()));
}

TEST(Crop, OneWithoutAreaIsClearedBeforeItCanFailARender) {
  zv_crop_params line{0.2, 0.2, 0.2, 0.8};
  EXPECT_TRUE(line.IsValid());
  EXPECT_RAISES(kErrorMatrixMath, line.MakeTransform(1, {0, 0, 1, 1}, {1, 1}, {}));
  // Returns false and resets the crop to its default when no area is left, so callers must check
  // the result.
  EXPECT_FALSE(line.ConstrainToImage(1));
  EXPECT_EQ(line, zv_crop_params());

  zv_crop_params good{0.2, 0.2, 0.7, 0.8, 3};
  EXPECT_TRUE(good.ConstrainToImage(1));
}

}  // namespace
