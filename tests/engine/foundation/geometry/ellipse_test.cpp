/*
 * Compares the ellipse's masks, cloning, bounds and affine mapping with a formula worked out
 * independently in double precision. FormAt gives the value that the mask and mapping tests share:
 * it is below 1 inside the outline and 1 on it. The remaining tests cover degenerate shapes,
 * circles given as fractions of an image, and the padding of rows to whole vectors.
 */
#include "foundation/geometry/ellipse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/image/row_padding.h"
#include "foundation/math/matrix.h"
#include "support/raises.h"

namespace {

// Divides the offsets from the centre by the radii and lets fAlpha tilt the shape through the
// mixed term. An fAlpha of 1 or -1 would divide by zero.
double FormAt(const zv_ellipse& e, dng_point_real64 p) {
  const double v = (p.v - e.fCenter.v) / e.fRadius.v, h = (p.h - e.fCenter.h) / e.fRadius.h;
  return (v * v - 2 * e.fAlpha * v * h + h * h) / (1 - e.fAlpha * e.fAlpha);
}

TEST(Ellipse, MasksAndCloneFollowTheFormula) {
  const zv_ellipse ellipse({20.3, 31.7}, {9, 14}, 0.6);
  const dng_rect area = ellipse.IntegerBounds().Padded(2);
  const auto [rows, cols] = area.Size();
  for (const float feather : {0.0f, 0.5f, 1.0f}) {
    std::vector<uint8_t> hard(rows * cols), soft(rows * cols);
    std::vector<float> real(rows * cols), source(rows * cols * 2, 1.0f), blended(rows * cols * 2, 0.0f);
    ellipse.RenderMaskBinary8({hard.data(), cols}, area);
    ellipse.RenderMask8({soft.data(), cols}, area, feather);
    ellipse.RenderMask32({real.data(), cols}, area, feather);
    ellipse.RetouchClone32({source.data(), cols, rows * cols}, {blended.data(), cols, rows * cols}, 2, area, 0.5f,
                           feather);

    for (int32_t i = 0; i < rows * cols; ++i) {
      const int32_t row = i / cols;
      const int32_t col = i % cols;
      // The half added to row and column samples the pixel at its centre.
      const double t = FormAt(ellipse, {area.t + row + 0.5, area.l + col + 0.5});
      // The feather sets the steepness: 0 gives an exponent of 128, an almost hard edge, and 1
      // gives about 1.41. Capping t at 1 makes the value 0 outside.
      const double expected = std::pow(1 - std::pow(std::min(t, 1.0), std::exp2(7 - 6.5 * std::sqrt(feather))), 2);
      ASSERT_EQ(hard[i], t < 1 ? 255 : 0);
      ASSERT_NEAR(real[i], expected, 1e-4);
      // Rounding to a whole byte may cost 0.5, and the rest allows for float error.
      ASSERT_NEAR(soft[i], expected * 255, 0.53);
      // Reads the second plane, which starts rows * cols further on. Source 1 over destination 0
      // at opacity 0.5 leaves half of the mask.
      ASSERT_NEAR(blended[rows * cols + i], expected / 2, 1e-4);
    }
  }
}

TEST(Ellipse, TransformedOutlinePassesThroughTransformedPoints) {
  const zv_ellipse ellipse({0.4, 0.6}, {0.1, 0.25}, -0.3);
  const dng_matrix_3by3 matrix(300, -80, 5, 120, 410, -7, 0, 0, 1);
  const zv_ellipse mapped = ellipse.Transformed(matrix);
  for (const dng_point_real64 p : {dng_point_real64(0, 0), {0.45, 0.7}, {1, 0.2}}) {
    // An affine map keeps the form's value, so points off the outline serve as well as points on
    // it.
    EXPECT_NEAR(FormAt(mapped, MapAffine(matrix, p)), FormAt(ellipse, p), 1e-9);
  }
  // Neither an fAlpha of 1 nor a matrix with a zero on its diagonal leaves anything to invert.
  EXPECT_RAISES(kErrorMatrixMath, zv_ellipse({}, {1, 1}, 1).Transformed(matrix));
  EXPECT_RAISES(kErrorMatrixMath, ellipse.Transformed(dng_matrix_3by3(1, 0, 1)));
}

TEST(Ellipse, DegenerateOnesCoverNothingAndKeepSaneBounds) {
  float sample = 1;
  zv_ellipse({0.5, 0.5}, {0, 0}).RenderMask32({&sample, 1}, {0, 0, 1, 1}, 0.5f);
  EXPECT_EQ(sample, 0);
  EXPECT_TRUE(zv_ellipse({NAN, 0}, {1, 1}).IntegerBounds().IsEmpty());
  EXPECT_EQ(zv_ellipse({}, {1e300, 1e300}).IntegerBounds().W(), 1u << 30);
}

TEST(Ellipse, NormalisedRadiusIsAFractionOfTheLongerSide) {
  // The area has 100 rows from 10 and 200 columns, so the centre is at row 10 + 0.5 * 100 = 60 and
  // column 0.25 * 200 = 50, and the radius is 0.125 * 200 = 25. The geometry lists the horizontal
  // value first.
  EXPECT_EQ(zv_ellipse::FromNormalizedCircle({0.5, 0.25}, 0.125, {10, 0, 110, 200}, 2).Geometry(),
            (zv_ellipse_geometry{50, 60, 25, 25}));
  // Pixels twice as high as they are wide.
  EXPECT_EQ(zv_ellipse::FromNormalizedCircle({0, 0}, 0.125, {0, 0, 200, 200}, 0.5).fRadius, dng_point_real64(25, 50));
}

TEST(RowPadding, FillsWholeVectors) {
  // Vectors have 32 bytes: 17 pixels of 4 bytes grow to 24, which is 96 bytes, while pixels of 3
  // bytes meet a vector's end only after 32 of them.
  EXPECT_EQ(RoundUpForPixelSize(17, 4), 24);
  EXPECT_EQ(RoundUpForPixelSize(13, 3), 32);
  EXPECT_RAISES(kErrorOverflow, RoundUpForPixelSize(UINT32_MAX, 1));
}

}  // namespace
