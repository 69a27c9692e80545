/*
 * Checks where a render puts its pixels and which resolution level it reads them from. The fixture
 * writes one smooth scene both to a picture file and into a negative, then has ImageMagick resize
 * or distort the file and expects the engine's render of the negative to agree. The later tests
 * need no outside tool: they ask which level serves a given size, whether an enlarged output
 * repeats pixels exactly, and what fills the areas that a warp or a transparency mask leaves
 * empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "develop/level_choice.h"
#include "foundation/host/engine_host.h"
#include "geometry/warp/warp_mapping.h"
#include "render/context/render.h"
#include "render/pipe/image_stages.h"
#include "support/renders.h"
#include "support/temporary_folder.h"

namespace test {
namespace {

using enum Setting;

std::unique_ptr<zv_negative> MakeSmoothNegative(dng_point size, const TestNegativeOptions& options = {}) {
  return MakeTestNegative(
      size,
      [](int32_t row, int32_t col) {
        const auto sample = [&](uint32_t plane) { return static_cast<float>(SmoothScene(row, col, plane)); };
        return std::array{sample(0), sample(1), sample(2)};
      },
      options);
}

// The renders are compared with samples that come straight from SmoothScene, so the output space
// has to be linear; an encoding curve would shift every value.
zv_params LinearSettings(const zv_negative& negative, SettingValues values = {}) {
  zv_params params = SettingsFor(negative, values);
  params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kProPhotoLinear);
  return params;
}

/// Compares renders of a smooth picture with what ImageMagick makes of it.
class RenderGeometry : public testing::Test {
 protected:
  // Rows come first: 240 high and 360 wide, which is the aspect ratio of 1.5 that the crop test
  // passes on.
  static constexpr dng_point kSize = {240, 360};

  // The members are initialised before this body runs, so the folder already exists when the
  // picture is written.
  RenderGeometry() { WritePicture(fFolder / "plain.ppm", Pixels(dng_rect(kSize), 3, SmoothScene)); }

  /// `from` and `to` are four corresponding points, in the pixels of the picture and of the result.
  Pixels JudgeDistortion(const zv_crop_corners& from, const zv_crop_corners& to, dng_point size) const {
    std::ostringstream points;
    // ImageMagick reads x before y, so h is written ahead of v, each source point followed by the
    // point it moves to.
    for (size_t i = 0; i < from.size(); ++i)
      points << from[i].h << ',' << from[i].v << ' ' << to[i].h << ',' << to[i].v << ' ';
    // The viewport sets the result's width and height; without it the distortion would keep the
    // size of the input picture.
    const std::string viewport = std::to_string(size.h) + 'x' + std::to_string(size.v) + "+0+0";
    return ReadPicture(fFolder / "plain.ppm",
                       {"-define", "distort:viewport=" + viewport, "-distort", "Perspective", points.str()});
  }

  // Clockwise from the top left. Corners are paired by index, so this order has to agree with that
  // of the crop's corners.
  static zv_crop_corners CornersOf(const dng_rect_real64& r) {
    return {{{r.t, r.l}, {r.t, r.r}, {r.b, r.r}, {r.b, r.l}}};
  }

  // The render takes its size from the judged picture. 45 dB allows a root mean square error of
  // about 0.56% of the peak, and `params` is a copy because the loop changes its render kind.
  void ExpectMatch(zv_params params, const Pixels& judged) const {
    for (const RenderKind kind : {RenderKind::kSave, RenderKind::kScreen}) {
      params.fView.SetRenderKind(kind);
      EXPECT_GT(PSNR(Render(*fNegative, params, {.size = judged.area.Size()}), judged), 45);
    }
  }

  TemporaryFolder fFolder;
  std::unique_ptr<zv_negative> fNegative = MakeSmoothNegative(kSize);
};

TEST_F(RenderGeometry, Resizes) {
  // From 240 by 360 these give 48 by 72, 156 by 234 and 360 by 540, so both shrinking and
  // enlarging are covered.
  for (const char* percent : {"20%", "65%", "150%"}) {
    SCOPED_TRACE(percent);
    ExpectMatch(LinearSettings(*fNegative), ReadPicture(fFolder / "plain.ppm", {"-resize", percent}));
  }
}

TEST_F(RenderGeometry, StraightensACrop) {
  zv_params params = LinearSettings(*fNegative);
  params.fCrop = {.fTop = 0.15, .fLeft = 0.25, .fBottom = 0.85, .fRight = 0.75, .fAngle = 10};
  zv_crop_corners corners = params.fCrop.Corners(1.5);
  // The crop's corners are fractions of the picture; ImageMagick needs them in pixels.
  for (dng_point_real64& corner : corners) corner = {corner.v * kSize.v, corner.h * kSize.h};
  const dng_point size = fNegative->ComputeScaledSize(params);
  ExpectMatch(params, JudgeDistortion(corners, CornersOf(dng_rect(size)), size));
}

TEST_F(RenderGeometry, CorrectsPerspective) {
  zv_params params = LinearSettings(*fNegative, {{kPerspectiveVertical, 25}, {kPerspectiveScale, 140}});
  const zv_warp_mapping mapping(*fNegative, &params, zv_level_geometry(*fNegative, 0), true);
  zv_crop_corners warped = CornersOf({0, 0, 1, 1});
  // The unit square's corners go through the engine's own mapping, and the results serve as pixel
  // positions without further scaling.
  for (dng_point_real64& corner : warped) corner = mapping.MapPoint(corner);
  ExpectMatch(params, JudgeDistortion(CornersOf(dng_rect(kSize)), warped, kSize));
}

TEST(RenderLevels, FollowTheSizeThatIsAskedFor) {
  const auto negative = MakeSmoothNegative({1024, 1536});
  // `params` is taken by reference because the setup writes the quality level it settles on, which
  // the test reads back.
  const auto geometryOf = [](const zv_negative& picture, zv_params& params, int32_t reduction) {
    const dng_point size(1024 / reduction, 1536 / reduction);
    return SetupLevelGeometry(picture, params, {size, size});
  };
  const auto geometry = [&](zv_params& params, int32_t reduction) { return geometryOf(*negative, params, reduction); };

  zv_params params = SettingsFor(*negative);
  EXPECT_TRUE(geometry(params, 1).fRenderTransform.IsIdentity());
  EXPECT_EQ(geometry(params, 4).fLevel, 0U);
  EXPECT_EQ(params.fView.fQualityLevel, RenderQuality::kAutomatic);
  // At a sixteenth the output is 64 by 96, and level 2 is still 256 by 384, four times as large
  // each way.
  EXPECT_EQ(geometry(params, 16).fLevel, 2U);
  EXPECT_EQ(params.fView.fQualityLevel, RenderQuality::kFull);

  params.fView.SetRenderKind(RenderKind::kScreen);
  // A screen render at half size reads level 1 pixel for pixel, hence the identity transform.
  const zv_level_geometry kept = geometry(params, 2);
  EXPECT_DOUBLE_EQ(kept.SourceScale(), 0.5);
  EXPECT_EQ(kept.fSourceArea, dng_rect(0, 0, 512, 768));
  EXPECT_TRUE(kept.fRenderTransform.IsIdentity());

  // The oldest noise reduction needs every pixel of a raw picture, and has nothing to do on a finished one.
  const auto raw = MakeSmoothNegative({1024, 1536}, {.fSceneReferred = true});
  for (const auto& [picture, level] : {std::pair{raw.get(), 0U}, std::pair{negative.get(), 2U}}) {
    zv_params oldest = SettingsFor(*picture, {{kLuminanceSmoothing, 20}});
    oldest.fView.SetRenderKind(RenderKind::kScreen);
    oldest.fAdjust.fProcessVersion = zv_process_version::k2003;
    EXPECT_EQ(geometryOf(*picture, oldest, 16).fLevel, level);
  }

  // Half the picture needs a level of twice the size.
  zv_params cropped = SettingsFor(*negative), scaled;
  // The long side is 1536, so level 2 has 384 pixels for the 300 wanted, while level 3 would have
  // only 192. Cropped to half, level 2 keeps just 192, and level 1 with 384 is needed.
  EXPECT_EQ(negative->ScaledRenderSettings(cropped, 300, 1, false, scaled), 2U);
  cropped.fCrop = {.fTop = 0, .fLeft = 0, .fBottom = 0.5, .fRight = 0.5};
  EXPECT_EQ(negative->ScaledRenderSettings(cropped, 300, 1, false, scaled), 1U);
  zv_host host;
  EXPECT_EQ(RenderScaledImage(host, *negative, cropped, 300)->Size(), dng_point(200, 300));
}

TEST(RenderLevels, EnlargeByRepeatingPixels) {
  const auto negative = MakeSmoothNegative({40, 60});
  const zv_params params = SettingsFor(*negative);
  zv_host host;
  const dng_rect area(0, 0, 120, 180);
  const auto image = host.Make_dng_image(area, 3, PixelType::kUint16);
  // Dither would add differences, and the comparison below allows none.
  zv_stage_put_image sink(*image, Dither::kOff);
  zv_render render(*negative, sink);
  // The picture is rendered at 40 by 60 and put out at 120 by 180, so each pixel fills a block of
  // 3 by 3: output row 119 shows row 39.
  render.BuildRenderPipe(host, params, {.fOutputSize = {40, 60}, .fFinalSize = area.Size(), .fArea = area});
  render.Run(host, area);

  const Pixels plain = Render(*negative, params);
  const auto repeated = [&](int32_t row, int32_t col, uint32_t plane) { return plain(row / 3, col / 3, plane); };
  EXPECT_EQ(MaxDifference(Pixels(*image), repeated), 0);
}

TEST(RenderTransparency, FillsWhatAWarpUncoversAndWhatIsTransparent) {
  constexpr float kLevel = 0.3f;
  const auto flat = [&](int32_t, int32_t) { return std::array{kLevel, kLevel, kLevel}; };
  const auto opaque = MakeTestNegative({80, 120}, flat);
  const auto windowed = MakeTestNegative({80, 120}, flat);
  // The same frame that a scale of 80 leaves around the opaque picture: 8 of 80 rows and 12 of 120
  // columns on each side. One set of probe points therefore serves both negatives, (5, 9) in the
  // frame and (10, 14) just inside.
  const dng_rect window(8, 12, 72, 108);
  windowed->SetTransparencyMask(
      ImageOf({0, 0, 80, 120}, 1, PixelType::kUint16,
              [&](int32_t row, int32_t col, uint32_t) { return window.Contains(dng_point(row, col)) ? 1.0 : 0.0; }));

  for (const zv_negative* negative : {opaque.get(), windowed.get()}) {
    zv_params params = LinearSettings(*negative, {{kPerspectiveScale, negative == opaque.get() ? 80 : 100}});
    params.fCrop.fConstrainToWarp = false;
    const auto render = [&](TransparencyMode mode) {
      params.fView.fTransparencyMode = mode;
      const Pixels pixels = Render(*negative, params);
      EXPECT_NEAR(pixels(10, 14, 0), kLevel, 0.001);
      return pixels;
    };
    EXPECT_EQ(render(TransparencyMode::kWhiteMatte)(5, 9, 1), 1);
    EXPECT_NEAR(render(TransparencyMode::kDarkMatte)(5, 9, 1), 0.125, 0.001);
    const Pixels board = render(TransparencyMode::kCheckerboard);
    EXPECT_NE(board(2, 2, 0), board(2, 10, 0));
    const Pixels alpha = render(TransparencyMode::kPremultipliedAlpha);
    ASSERT_EQ(alpha.planes, 4U);
    EXPECT_EQ(alpha(5, 9, 3), 0);
    EXPECT_EQ(alpha(5, 9, 0), 0);
    EXPECT_EQ(alpha(10, 14, 3), 1);
    // `params` still holds the premultiplied alpha mode from the last call, so the tiling is
    // checked with the alpha plane included.
    EXPECT_TRUE(RendersAlikeForAnyTiling(*negative, params, {.size = dng_point(50, 75)}));
  }
}

}  // namespace
}  // namespace test
