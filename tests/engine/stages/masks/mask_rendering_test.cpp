/*
 * Compares masks drawn without the cache with formulas and numbers worked out by hand. The fixture
 * holds a flat picture of 200 by 400 pixels, and its Draw renders a list of masks over all of it
 * through RenderCorrectionMask. Single shapes are tested first, then lists of masks, whole
 * corrections and the factor of range masks. Lengths such as radii are shares of the longer side,
 * so 0.125 is 50 pixels.
 */
#include "stages/masks/mask_rendering.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/context/level_geometry.h"
#include "render/pipe/worker.h"
#include "stages/masks/range_factor.h"
#include "stages/masks/render_info.h"
#include "stages/masks/value_mask.h"
#include "support/masks.h"
#include "support/renders.h"

namespace test {
namespace {

class MaskRendering : public testing::Test {
 protected:
  static constexpr dng_point kSize{200, 400};

  Pixels Draw(const zv_mask_list& masks) {
    // The fill of 9 is no mask value, so a pixel that the drawing skips fails the comparison.
    Pixels pixels(dng_rect(kSize), 1, Flat({9}));
    RenderCorrectionMask(fWorker, fContext, masks, {}, pixels.area, PlaneOf(pixels));
    return pixels;
  }

  static PlaneView<float> PlaneOf(Pixels& pixels) { return {pixels.samples.data(), pixels.area.W()}; }

  const std::unique_ptr<zv_negative> fNegative =
      MakeTestNegative(kSize, [](int32_t, int32_t) { return std::array{0.2f, 0.2f, 0.2f}; });
  // The negative, the info and the context are each made from the one before, so their
  // declarations must keep this order.
  const zv_local_correction_render_info fInfo{*fNegative, nullptr, zv_level_geometry(*fNegative, 0)};
  const zv_mask_compute_context fContext{fInfo};
  zv_pipe_worker fWorker;
};

template <class Mask>
Mask WithValue(Mask mask, double value) {
  mask.fMaskValue = value;
  return mask;
}

TEST_F(MaskRendering, GradientRisesAtRightAnglesToItsDirection) {
  const auto expected = [](int32_t row, int32_t col, uint32_t) {
    // The gradient runs from row 50, column 100 to row 150, column 300. Its direction is (100,
    // 200), with a squared length of 50000, so t is the projection on it. At row 100, column 200,
    // t = 0.5 and the mask is 1 - 0.75² = 0.4375.
    const double t = std::clamp(((row - 50) * 100 + (col - 100) * 200) / 50000.0, 0.0, 1.0);
    return 1 - std::pow(1 - t * t, 2);
  };
  EXPECT_LT(MaxDifference(Draw({Gradient({0.25, 0.25}, {0.75, 0.75})}), expected), 1e-5);
}

TEST_F(MaskRendering, RadialEndsOnTheEllipseThroughItsCorners) {
  // Feathers below 0 and above 100 have to keep the same outer end and the same fall from the
  // centre.
  for (const int32_t feather : {-5, 25, 50, 75, 200}) {
    const Pixels inside = Draw({Radial({0.5, 0.5}, {0.25, 0.25}, true, feather)});
    const Pixels outside = Draw({Radial({0.5, 0.5}, {0.25, 0.25}, false, feather)});
    EXPECT_GT(inside(100, 200), 0.99) << feather;
    // Row 49, column 99 is just beyond a corner of the rectangle of rows 50 to 150 and columns 100
    // to 300.
    EXPECT_EQ(inside(49, 99), 0) << feather;
    for (int32_t col = 200; col < 399; ++col) ASSERT_GE(inside(100, col), inside(100, col + 1)) << feather;
    EXPECT_LT(MaxDifference(outside, [&](int32_t row, int32_t col, uint32_t) { return 1 - inside(row, col); }), 1e-6);
  }
  const Pixels hard = Draw({Radial({0.5, 0.5}, {0.25, 0.25}, true, 0)});
  // Without feather the edge stands at column 200 + 100 = 300, on the ellipse inside the
  // rectangle. The one through the corners would reach to about column 341.
  EXPECT_GT(hard(100, 295), 0.99);
  EXPECT_LT(hard(100, 305), 0.01);
}

TEST_F(MaskRendering, RotatedRadialPassesThroughItsCorners) {
  zv_mask_circular_gradient mask;
  mask.SetRect({.fTop = 0.2, .fLeft = 0.3, .fBottom = 0.8, .fRight = 0.7, .fAngle = 25, .fBounds = false});
  const zv_ellipse_coefficients form = MakeRenderEllipse(fInfo, mask).QuadraticCoefficients();
  for (const dng_point_real64 corner : mask.Rect().Corners(2)) {
    // The quadratic form is 1 on the ellipse. The tolerance takes up the rounding of the corners
    // to whole pixels.
    EXPECT_NEAR(form.At(std::floor(corner.v * kSize.v), std::floor(corner.h * kSize.h)), 1, 0.04);
  }
}

TEST_F(MaskRendering, DabsHaveTheirProfiles) {
  zv_mask_paint stroke = Stroke({{0.5, 0.5}}, 0.125f);
  // Column 245 is 45 of 50 pixels from the centre, or 0.9 of the radius, which gives about 0.72.
  EXPECT_NEAR(Draw({stroke})(100, 245), std::pow(1 - std::pow(0.9, 18), 2), 1e-4);
  stroke.fFeathered = true;
  stroke.fDabs[0].fCenterWeight = 0;
  // At half the radius the squared distance is 0.25, and the feathered profile gives about 0.16.
  EXPECT_NEAR(Draw({stroke})(100, 225), 1 - std::pow(0.25, 0.125), 1e-3);
  // A second dab of 100 pixels with flow -1 wipes out what the first one painted. Its bounds are
  // 100 pixels to each side of row 100, column 200.
  stroke.fDabs.push_back({{0.5, 0.5}, 0.25f, -1, 1});
  EXPECT_NEAR(Draw({stroke})(100, 225), 0, 1e-4);
  EXPECT_EQ(DabRangeBounds(fInfo, stroke, 1), dng_rect(0, 100, 200, 300));
}

TEST_F(MaskRendering, MasksPaintTowardTheirValuesInTurn) {
  // The dabs cover columns 320 to 400, 40 to 200, 60 to 100 and 140 to 220. Column 80 is painted
  // to 1 and back to 0. The last dab brings column 170 down from 1 to 0.5 and column 205 up from 0
  // to 0.5, so the order of the list matters.
  const Pixels pixels = Draw({WithValue(Stroke({{0.5, 0.9}}, 0.1f), 0), Stroke({{0.5, 0.3}}, 0.2f),
                              WithValue(Stroke({{0.5, 0.2}}, 0.05f), 0), WithValue(Stroke({{0.5, 0.45}}, 0.1f), 0.5)});
  for (const auto& [col, value] : {std::pair{80, 0.0}, {120, 1.0}, {170, 0.5}, {205, 0.5}, {360, 0.0}}) {
    EXPECT_NEAR(pixels(100, col), value, 1e-3) << col;
  }
}

TEST_F(MaskRendering, ConstantAreasAreWhatWouldBeDrawn) {
  const zv_mask_list masks = {WithValue(Gradient({0.4, 0.1}, {0.5, 0.3}), 0.6), Stroke({{0.2, 0.8}}, 0.05f),
                              WithValue(Radial({0.8, 0.6}, {0.1, 0.05}, true), 0)};
  const Pixels pixels = Draw(masks);
  int constantTiles = 0;
  for (int32_t top = 0; top < kSize.v; top += 20) {
    for (int32_t left = 0; left < kSize.h; left += 20) {
      const dng_rect tile(top, left, top + 20, left + 20);
      const std::optional<float> value = ConstantMaskListValue(fInfo, masks, tile);
      // An empty result makes no claim about the tile, so there is nothing to compare.
      if (!value) continue;
      ++constantTiles;
      EXPECT_EQ(MaxDifference(Pixels(tile, 1, Flat({*value})), pixels), 0);
    }
  }
  // There are 200 tiles. This makes sure that the function does not pass by finding hardly any of
  // them constant.
  EXPECT_GT(constantTiles, 100);
}

TEST_F(MaskRendering, CorrectionsAddOrUnite) {
  // Exposure adds: 0.5 + 0.3 = 0.8. The noise values fit first × (1 - |second|) + second: 0.5 ×
  // 0.7 + 0.3 = 0.65, and 0.5 × 0.5 - 0.5 = -0.25.
  for (const auto& [slot, second, expected] : {std::tuple{LocalValue::kExposure2012, 0.3f, 0.8f},
                                               {LocalValue::kLuminanceNoise, 0.3f, 0.65f},
                                               {LocalValue::kLuminanceNoise, -0.5f, -0.25f}}) {
    zv_params params;
    for (const float value : {0.5f, second}) AddCorrection(params, Stroke({{0.5, 0.5}}, 0.1f), slot, value);
    Pixels pixels(dng_rect(kSize), 1, Flat({9}));
    const auto acting = params.LocalCorrections().ActingCorrections(slot);
    EXPECT_TRUE(RenderValueMaskDirect(fWorker, fContext, acting, slot, pixels.area, PlaneOf(pixels)));
    EXPECT_FLOAT_EQ(pixels(100, 200), expected);
    // The dab has a radius of 40 pixels around row 100, column 200, so it does not reach this
    // corner, and the result says that there is no mask to apply.
    EXPECT_FALSE(RenderValueMaskDirect(fWorker, fContext, acting, slot, {0, 0, 10, 10}, PlaneOf(pixels)));
  }
}

TEST_F(MaskRendering, RangeMasksFollowTheMap) {
  // Lightness runs from 0 to 1 along the row.
  const dng_rect area(0, 0, 1, 101);
  const auto map = ImageOf(area, 3, PixelType::kFloat,
                           [](int32_t, int32_t col, uint32_t plane) { return plane == 0 ? col / 100.0 : 0.5; });
  const auto factors = [&](const zv_range_mask& range) {
    Pixels pixels(area, 1, Flat({1}));
    // The plane starts at 1 and is passed for both plane arguments, so what comes back is the
    // factor itself.
    ApplyRangeMask(fWorker, range, *map, area, PlaneOf(pixels), PlaneOf(pixels));
    return pixels;
  };

  const Pixels light = factors({.fType = RangeMaskType::kLuminance, .fLumMin = 0.25f, .fLumFeather = 0, .fModels = {}});
  // Even with no feather the edge is soft and centred on the minimum: 0.5 at lightness 0.25, with
  // 0 and 1 reached by 0.1 to either side.
  for (const auto& [col, value] : {std::pair{15, 0.0}, {25, 0.5}, {35, 1.0}, {100, 1.0}}) {
    EXPECT_NEAR(light(0, col), value, 1e-5) << col;
  }
  const Pixels grey = factors({.fType = RangeMaskType::kColor,
                               .fColorAmount = 0.25f,
                               .fModels = {zv_range_mask_model::Point(0, 0, 0.5f, 0.5f, 0.5f)}});
  // 0.84375 is 1 - 3t² + 2t³ at t = 0.25: column 60 is 0.1 from the sampled lightness, a quarter
  // of the 0.4 at which column 10 gets 0.
  for (const auto& [col, value] : {std::pair{10, 0.0}, {50, 1.0}, {60, 0.84375}}) {
    EXPECT_NEAR(grey(0, col), value, 1e-5) << col;
  }
}

}  // namespace
}  // namespace test
