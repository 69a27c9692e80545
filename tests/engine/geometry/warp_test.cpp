/*
 * Checks warps first as geometry, on points, circles and ellipses, and then as a pipe stage that
 * moves pixels. Settings are turned into a transform, and the stage works on a prepared clone of
 * it, so the original stays at hand to predict where each pixel should come from. The stage's
 * pixels are compared with those predictions, with a plane that must stay in place, and with the
 * same perspective drawn by ImageMagick.
 */
#include <gtest/gtest.h>

#include "foundation/color/nonlinear.h"
#include "foundation/geometry/ellipse.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/text/numbers.h"
#include "geometry/aberration/auto_ca_warp.h"
#include "geometry/warp/warp_stage.h"
#include "geometry/warp/warp_transform.h"
#include "negative/engine_negative.h"
#include "settings/params.h"
#include "support/stages.h"
#include "support/temporary_folder.h"
#include "support/test_negative.h"

namespace {

using Point = dng_point_real64;
using enum Setting;

constexpr dng_rect kBounds(0, 0, 200, 300);

// Returns null when the settings warp nothing, so callers that dereference the result must pass
// some that do. The negative is black because its size is what matters here, and it is gone by the
// time the warp is used.
std::unique_ptr<zv_warp_transform> WarpOf(std::initializer_list<std::pair<Setting, int32_t>> values) {
  zv_params params;
  for (const auto& [setting, value] : values) params[setting] = value;
  const auto negative =
      test::MakeTestNegative(kBounds.Size(), [](int32_t, int32_t) { return std::array{0.f, 0.f, 0.f}; });
  return negative->MakeWarpTransform(params, false);
}

// The appender holds the warp by reference, so the warp must outlive it. Each run prepares a fresh
// clone, since the pipe takes that clone over and one appender may be run many times.
test::Appender WarpStage(const zv_warp_transform& warp, zv_warp_stage_options options = {}) {
  return [&warp, options](zv_pipe& pipe) {
    zv_host host;
    auto prepared = warp.Clone();
    prepared->PreparePixelMapping(host, {kBounds, GrowRectByHalf(kBounds), kBounds, kBounds, kBounds, kBounds, true});
    AppendStage_Warp(pipe, std::move(prepared), kBounds, 3, options);
  };
}

TEST(Warps, ExistAndUncoverOnlyWhenTheSettingsSaySo) {
  EXPECT_EQ(WarpOf({}), nullptr);
  EXPECT_EQ(WarpOf({{kPerspectiveTruline, kTrulineAuto}}), nullptr);
  EXPECT_FALSE(WarpOf({{kPerspectiveScale, 120}, {kLensManualDistortionAmount, -30}})->MayUncover());
  // At 80 percent the picture no longer reaches the edges of its frame.
  EXPECT_TRUE(WarpOf({{kPerspectiveScale, 80}})->MayUncover());
  EXPECT_NE(WarpOf({{kPerspectiveX, 5}})->FingerprintDigest(), WarpOf({{kPerspectiveY, 5}})->FingerprintDigest());
  // Half way to the corner, with the strongest curve: 0.5 (1.4 - 0.4 / 4).
  EXPECT_NEAR(WarpOf({{kLensManualDistortionAmount, 150}})->UnwarpPoint({0.75, 0.75}).h, 0.5 + 0.65 / 2, 1e-12);
}

TEST(Warps, ShapesComeBackFromAChain) {
  const auto warp = WarpOf({{kLensManualDistortionAmount, 40}, {kPerspectiveVertical, 30}, {kPerspectiveAspect, -20}});
  EXPECT_TRUE(warp->IsSame(*warp->Clone()));
  const zv_circle circle = warp->UnwarpCircle(warp->WarpCircle({{0.3, 0.6}, 0.05}));
  EXPECT_LT(Distance(circle.center, {0.3, 0.6}), 1e-8);
  EXPECT_NEAR(circle.radius, 0.05, 1e-8);
  EXPECT_EQ(warp->UnwarpCircle({{0.5, 0.5}, 0}).radius, 0);

  // A lens curve does not turn an ellipse into an exact ellipse, so the way back is held to looser
  // bounds than the circle's.
  const zv_ellipse ellipse = warp->UnwarpEllipse(warp->WarpEllipse({{0.4, 0.4}, {0.05, 0.02}, -0.5}));
  EXPECT_LT(Distance(ellipse.fRadius, {0.05, 0.02}), 2e-4);
  EXPECT_NEAR(ellipse.fAlpha, -0.5, 0.05);
}

TEST(WarpStage, PixelsFollowThePointsOnAnyNumberOfThreads) {
  const auto warp =
      WarpOf({{kLensManualDistortionAmount, -40}, {kPerspectiveHorizontal, 25}, {kPerspectiveScale, 150}});
  // Each pixel holds its own position, the row in plane 0 and the column in the others, so a
  // warped pixel tells where it was taken from. Row 99 holds 99.5 / 200, or 0.4975.
  const auto ramps = [](int32_t v, int32_t h, uint32_t plane) { return plane ? (h + 0.5) / 300 : (v + 0.5) / 200; };
  const auto sources = [&](int32_t v, int32_t h, uint32_t plane) {
    const Point source = warp->UnwarpPoint({ramps(v, h, 0), ramps(v, h, 1)});
    return plane ? source.h : source.v;
  };
  const auto image = test::ImageOf(kBounds, 3, PixelType::kUint16, ramps);
  for (const BufferType type : {BufferType::k16, BufferType::k32}) {
    for (const zv_warp_stage_options& options : {zv_warp_stage_options{}, {.fEncoding = zv_nonlinear_options{}}}) {
      // One row is 0.005 and one column about 0.0033 on the ramps, so 3e-4 allows less than a
      // tenth of a pixel.
      EXPECT_LT(MaxDifference(test::RunStages(*image, WarpStage(*warp, options), {type}), sources), 3e-4);
      EXPECT_TRUE(test::SameForAnyTiling(*image, WarpStage(*warp, options), {type}));
    }
  }
  const auto extreme = WarpOf({{kPerspectiveVertical, 100}, {kPerspectiveHorizontal, -100}, {kPerspectiveScale, 50}});
  // Here the pixels need only agree between tilings; their values are not compared with the
  // geometry.
  EXPECT_TRUE(test::SameForAnyTiling(*image, WarpStage(*extreme)));
}

TEST(WarpStage, TakesAPlaneLeftInPlaceThroughItsEncodingAndBack) {
  // The first plane moves by up to a pixel and a half, the second is the reference; the encoding has black levels.
  zv_auto_lateral_ca_warp::Measurement measured;
  measured.fRows = measured.fCols = 2;
  // The tiles are the four quarters of the picture, row by row, and the shifts below follow the
  // same order.
  measured.fTiles = {{0, 0, 0.5, 0.5}, {0, 0.5, 0.5, 1}, {0.5, 0, 1, 0.5}, {0.5, 0.5, 1, 1}};
  measured.fShiftsH[0] = {0, 0.002f, 0.004f, 0.005f};
  measured.fShiftsV[0] = {0.005f, 0, 0, 0.003f};
  const zv_auto_lateral_ca_warp warp(1.5, 3, measured);
  const zv_nonlinear_options encoding = {.fLinearBlack = 0.02, .fNonlinearBlack = 0.2};
  const auto image = test::ImageOf(kBounds, 3, PixelType::kUint16, test::Noise);
  const test::Pixels source(*image);
  const test::Pixels levels = test::RunStages(*image, WarpStage(warp, {.fEncoding = encoding}), {BufferType::k16});

  std::vector<int16_t> reference;
  for (int32_t row = 0; row < kBounds.b; ++row) {
    // Moves levels from 0 to 65535 into the signed range, so 0 becomes -32768; the comparison
    // below adds 32768 back.
    for (int32_t col = 0; col < kBounds.r; ++col) reference.push_back(int16_t(source.Level16(row, col, 1) - 32768));
  }
  // The buffer works on the vector's own storage, so the vector must be full before this and must
  // not grow afterwards.
  dng_pixel_buffer buffer(kBounds, 0, 1, PixelType::kInt16, PlanarConfiguration::kPlanar, reference.data());
  // Encodes and decodes in place to get the rounding of both 16-bit steps. The stage must match
  // this exactly, which the untouched source need not do. The two black levels change places in
  // the second call.
  LinearToNonlinear16(buffer, buffer, kBounds, 0, 1, encoding.fLinearBlack, encoding.fNonlinearBlack);
  NonlinearToLinear16(buffer, buffer, kBounds, 0, 1, encoding.fNonlinearBlack, encoding.fLinearBlack);
  for (int32_t row = 0; row < kBounds.b; ++row) {
    for (int32_t col = 0; col < kBounds.r; ++col) {
      ASSERT_EQ(levels.Level16(row, col, 1), reference[size_t(row * kBounds.r + col)] + 32768) << row << " " << col;
    }
  }
  EXPECT_GT(MaxDifference(levels, source), 0.1);  // The first plane has moved.
}

TEST(WarpStage, PerspectiveMatchesImageMagick) {
  const auto warp = WarpOf({{kPerspectiveVertical, 20}, {kPerspectiveRotate, 30}, {kPerspectiveScale, 140}});
  std::string corners;
  for (const Point corner : {Point(0, 0), Point(0, 1), Point(1, 0), Point(1, 1)}) {
    for (const Point p : {corner, warp->WarpPoint(corner)})
      corners += FormatFixed(p.h * 300, 4) + ',' + FormatFixed(p.v * 200, 4) + ' ';
  }
  const test::Pixels scene(kBounds, 3, test::SmoothScene);
  const test::TemporaryFolder folder;
  WritePicture(folder / "scene.ppm", scene);
  const test::Pixels expected = test::ReadPicture(folder / "scene.ppm", {"-distort", "Perspective", corners});
  // With a peak of 1, 50 dB means a root mean square difference of about 0.003.
  EXPECT_GT(PSNR(test::RunStages(*scene.ToImage(PixelType::kFloat), WarpStage(*warp)), expected), 50);
}

}  // namespace
