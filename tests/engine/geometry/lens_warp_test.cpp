#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "geometry/lens/lens_profile_file.h"
#include "geometry/lens/lens_profile_manager.h"
#include "geometry/lens/match_key.h"
#include "geometry/lens/profile_warp.h"
#include "geometry/lens/warp_calculator.h"
#include "geometry/warp/warp_transform.h"
#include "lens_profiles.h"
#include "metadata/records/exif.h"
#include "metadata/xmp/xmp.h"
#include "settings/lists/data_folders.h"
#include "support/renders.h"

namespace {

using Point = dng_point_real64;

constexpr dng_point kSize(200, 300);
constexpr double kSpacing = 25;
constexpr double kFocalPixels = 240;  // 0.8 of the longer side.

/// Dark lines every kSpacing pixels, with a smooth profile so that their centres can be found to a fraction of a pixel.
float GridAt(double row, double col) {
  const auto line = [](double x) {
    const double d = x - kSpacing * std::round(x / kSpacing);
    return std::exp(-d * d / (2 * 1.3 * 1.3));
  };
  return float(0.7 - 0.6 * std::max(line(row), line(col)));
}

/// The grid as a lens with that radial mapping saw it: the pixel at source radius s shows the point at the radius r for
/// which source(r) = s.
std::unique_ptr<zv_negative> CapturedGrid(const std::function<double(double)>& source) {
  const Point centre((kSize.v - 1) / 2.0, (kSize.h - 1) / 2.0);
  auto negative = test::MakeTestNegative(kSize,
                                         [&](int32_t row, int32_t col) {
                                           const Point offset = Point(row, col) - centre;
                                           const double s = std::hypot(offset.v, offset.h);
                                           double low = 0, high = 4 * s + 1;
                                           for (int i = 0; i < 60; ++i)
                                             ((source((low + high) / 2) < s) ? low : high) = (low + high) / 2;
                                           const double scale = s > 0 ? (low + high) / 2 / s : 1;
                                           const float value =
                                               GridAt(centre.v + offset.v * scale, centre.h + offset.h * scale);
                                           return std::array{value, value, value};
                                         },
                                         {.fSceneReferred = true});
  negative->SetModelName("Vendor One");
  dng_exif& exif = negative->ExifRecord();
  exif.fMake = "Vendor";
  exif.fModel = "Vendor One";
  exif.fLensName = "Vendor 24-70mm F2.8";
  exif.fFocalLength = {35, 1};
  return negative;
}

void InstallProfile(zv_lens_profile profile) {
  zv_lens_profile_info info = profile.Info();
  info.fAutoScale = false;
  profile.SetInfo(info);
  test::InstallLensProfile(profile,
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + std::string(".lcp"));
}

/// Where, to a fraction of a pixel, the darkest point of a line of samples near `guess` lies.
double DarkestNear(const std::function<float(int32_t)>& sample, int32_t guess) {
  int32_t best = guess;
  for (int32_t x = guess - 6; x <= guess + 6; ++x) {
    if (sample(x) < sample(best)) best = x;
  }
  const double a = sample(best - 1), b = sample(best), c = sample(best + 1);
  const double curvature = a - 2 * b + c;
  return best + (curvature > 0 ? 0.5 * (a - c) / curvature : 0);
}

/// Rows or columns between the lines, where a line across does not darken the whole of them.
std::vector<int32_t> BetweenLines(int32_t length) {
  std::vector<int32_t> between;
  for (int32_t start = 0; start + int32_t(kSpacing) <= length; start += int32_t(kSpacing)) {
    for (const int32_t offset : {8, 12, 17}) between.push_back(start + offset);
  }
  return between;
}

/// How far from their places the grid's lines lie, at the most; a render of a crop at the top left of the picture.
double LargestLineError(const test::Pixels& pixels) {
  const dng_point size = pixels.area.Size();
  double largest = 0;
  for (int32_t line = 1; line * kSpacing < size.h - 10; ++line) {
    for (const int32_t row : BetweenLines(size.v)) {
      const double found = DarkestNear([&](int32_t col) { return pixels(row, col, 1); }, int32_t(line * kSpacing));
      largest = std::max(largest, std::abs(found - line * kSpacing));
    }
  }
  for (int32_t line = 1; line * kSpacing < size.v - 10; ++line) {
    for (const int32_t col : BetweenLines(size.h)) {
      const double found = DarkestNear([&](int32_t row) { return pixels(row, col, 1); }, int32_t(line * kSpacing));
      largest = std::max(largest, std::abs(found - line * kSpacing));
    }
  }
  return largest;
}

void ExpectStraightened(const zv_negative& negative) {
  const zv_params off = test::SettingsFor(negative);
  const zv_params on = test::SettingsFor(negative, {{Setting::kLensProfileEnable, 1}});
  ASSERT_NE(negative.MakeWarpTransform(on, false), nullptr);
  EXPECT_GT(LargestLineError(test::Render(negative, off)), 3);
  const test::Pixels corrected = test::Render(negative, on);
  if (const char* folder = std::getenv("KIRAVO_LENS_RENDERS")) {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    test::WritePicture(std::string(folder) + "/" + name + "_before.png", test::Render(negative, off));
    test::WritePicture(std::string(folder) + "/" + name + "_after.png", corrected);
  }
  EXPECT_LT(LargestLineError(corrected), 0.5);
  EXPECT_TRUE(test::RendersAlikeForAnyTiling(negative, on));
}

TEST(LensProfileWarp, StraightensAGridThatTheRadialModelBent) {
  constexpr double k1 = -0.1;
  InstallProfile(test::MakeLensProfile({test::DistortionNode(35, k1, 0, kFocalPixels / kSize.h)}));
  const auto negative = CapturedGrid([&](double r) {
    const double x = r / kFocalPixels;
    return r * (1 + k1 * x * x);
  });
  ExpectStraightened(*negative);
}

TEST(LensProfileWarp, StraightensTheCropOfAGridAsTheLensBentTheWholePicture) {
  constexpr double k1 = -0.1;
  InstallProfile(test::MakeLensProfile({test::DistortionNode(35, k1, 0, kFocalPixels / kSize.h)}));
  const auto negative = CapturedGrid([&](double r) {
    const double x = r / kFocalPixels;
    return r * (1 + k1 * x * x);
  });
  // Off the picture's centre, where the lens's centre is.
  negative->SetDefaultCropSize(uint32_t(kSize.h * 2 / 3), uint32_t(kSize.v * 3 / 4));
  ExpectStraightened(*negative);
}

TEST(LensProfileWarp, StraightensAGridThatAFisheyeBent) {
  constexpr double k1 = 0.02, focal = 150;
  InstallProfile(test::MakeLensProfile({test::DistortionNode(35, k1, 0, focal / kSize.h, 1)}, 1));
  const auto negative = CapturedGrid([&](double r) {
    const double t = std::atan(r / focal);
    return focal * t * (1 + k1 * t * t);
  });
  ExpectStraightened(*negative);
}

TEST(LensProfileWarp, LeavesTransparentWhatTheCorrectionOfACropReadsFromOutsideThePicture) {
  // Too strong for the automatic scale to pull the corners of the correction back into the picture.
  test::InstallLensProfile(test::MakeLensProfile({test::DistortionNode(35, 20, 0, kFocalPixels / kSize.h)}),
                           "strong.lcp");
  auto negative = CapturedGrid([](double r) { return r; });
  negative->SetDefaultCropSize(uint32_t(kSize.h * 2 / 3), uint32_t(kSize.v * 3 / 4));
  zv_params params = test::SettingsFor(*negative, {{Setting::kLensProfileEnable, 1}});
  params.fCrop.fConstrainToWarp = false;
  params.fView.fTransparencyMode = TransparencyMode::kPremultipliedAlpha;
  const auto warp = negative->MakeWarpTransform(params, false);
  ASSERT_TRUE(warp && warp->MayUncover());

  const test::Pixels pixels = test::Render(*negative, params);
  ASSERT_EQ(pixels.planes, 4u);
  const dng_point size = pixels.area.Size();
  // Within a pixel and a half of the picture's edge the alpha fades.
  const double marginV = 1.5 / size.v, marginH = 1.5 / size.h;
  uint32_t covered = 0, uncovered = 0, wrong = 0;
  for (int32_t row = 0; row < size.v; ++row) {
    for (int32_t col = 0; col < size.h; ++col) {
      const Point source = warp->UnwarpPoint({(row + 0.5) / size.v, (col + 0.5) / size.h});
      const double inside =
          std::min({source.v / marginV, (1 - source.v) / marginV, source.h / marginH, (1 - source.h) / marginH});
      if (std::abs(inside) < 1) continue;
      ++(inside > 0 ? covered : uncovered);
      if (pixels(row, col, 3) != (inside > 0 ? 1 : 0) && wrong++ == 0) {
        ADD_FAILURE() << "alpha " << pixels(row, col, 3) << " at " << row << ", " << col;
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_GT(covered, uint32_t(size.v * size.h / 2));
  EXPECT_GT(uncovered, 100u);
}

TEST(LensProfileWarp, TakesTheCameraDistortionWhereTheProfilePrefersIt) {
  auto negative = CapturedGrid([](double r) { return r; });
  dng_exif& exif = negative->ExifRecord();
  exif.fFocalLengthIn35mmFilm = 52;
  const auto give = [&](std::array<int32_t, 4> c) {
    for (size_t i = 0; i < 4; ++i) exif.fLensDistortInfo[i] = {c[i], 1000};
  };
  zv_lens_profile_info info = test::MakeLensProfile({}).Info();
  info.fPreferMetadataDistort = true;
  const zv_lens_profile_node profiled = test::DistortionNode(35, -0.1);

  give({1000, 100, 0, 0});
  zv_lens_profile_node node = profiled;
  ASSERT_TRUE(ApplyMetadataDistortion(*negative, info, node));
  const double crop = zv_lens_profile_match_key(*negative).fSensorFormatFactor;
  ASSERT_NEAR(crop, 52 / 35.0, 1e-9);
  const double b = 35 / (std::hypot(24, 36) * 0.5 / crop);
  EXPECT_EQ(node.fDistortion.fScaleFactor, 1);
  EXPECT_NEAR(node.fDistortion.fRadialParams[0], 0.1 * b * b, 1e-12);

  // A radius that falls back, another lens, or a profile that does not ask: the profile's model stays.
  for (const auto& [c, lens, prefer] : {std::tuple{std::array{1000, -1000, 0, 0}, "Vendor 24-70mm F2.8", true},
                                        std::tuple{std::array{1000, 100, 0, 0}, "Other", true},
                                        std::tuple{std::array{1000, 100, 0, 0}, "Vendor 24-70mm F2.8", false}}) {
    give(c);
    exif.fLensName = lens;
    info.fPreferMetadataDistort = prefer;
    node = profiled;
    EXPECT_FALSE(ApplyMetadataDistortion(*negative, info, node)) << lens;
    EXPECT_EQ(node, profiled);
  }
}

zv_lens_distortion_profile PixelModel(double k1, int32_t kind = 0) {
  zv_lens_distortion_profile model = test::DistortionNode(35, k1, 0, 0, kind).fDistortion;
  model.fFocalLengthX = model.fFocalLengthY = kFocalPixels;
  model.fImageXCenter = 149.5;
  model.fImageYCenter = 99.5;
  return model;
}

TEST(LensWarpCalculators, MapPointsBothWaysAndKeepTheCentre) {
  const dng_rect bounds(kSize);
  const zv_warp_calculator_areas areas = {bounds, bounds, bounds, bounds};
  // Pixels half as wide again as they are high widen a fisheye's radius along the rows: its points stay inside it.
  const std::array<Point, 3> points = {Point(10, 20), Point(150, 280), Point(99.5, 3)};
  const std::array<Point, 3> narrower = {Point(60, 110), Point(150, 200), Point(99.5, 40)};
  for (const auto& [kind, aspect, inside] :
       {std::tuple{0, 1.0, points}, std::tuple{1, 1.0, points}, std::tuple{1, 1.5, narrower}}) {
    const auto calculator = MakeWarpCalculator(areas, PixelModel(-0.1, kind), PixelModel(-0.1, kind), 1, 0, aspect);
    ASSERT_TRUE(calculator->Prepare(true));
    EXPECT_EQ(calculator->UnwarpPoint({99.5, 149.5}).h, 149.5);
    for (const Point point : inside) {
      const Point back = calculator->WarpPoint(calculator->UnwarpPoint(point));
      EXPECT_NEAR(back.v, point.v, 1e-3) << kind << " " << aspect;
      EXPECT_NEAR(back.h, point.h, 1e-3) << kind << " " << aspect;
      // Without the lateral CA, the mapping with CA is the distortion alone.
      const Point alone = calculator->UnwarpPoint(point), withCA = calculator->UnwarpPointWithCA(point);
      EXPECT_NEAR(withCA.v, alone.v, 1e-9) << kind << " " << aspect;
      EXPECT_NEAR(withCA.h, alone.h, 1e-9) << kind << " " << aspect;
    }
    // The table maps whole planes as the points map one by one.
    const Point far = inside[1];
    float rows[] = {10, float(far.v)}, cols[] = {20, float(far.h)};
    calculator->UnwarpCoordinates({{rows, cols}, 1}, {1, 2});
    EXPECT_NEAR(rows[1], calculator->UnwarpPoint(far).v, 0.02) << kind << " " << aspect;
    EXPECT_NEAR(cols[1], calculator->UnwarpPoint(far).h, 0.02) << kind << " " << aspect;
  }
  // Without coefficients nothing moves; where the radius turns back inside the picture there is no mapping.
  const auto identity = MakeWarpCalculator(areas, PixelModel(0), PixelModel(0), 1, 0, 1);
  ASSERT_TRUE(identity->Prepare(false));
  EXPECT_NEAR(identity->UnwarpPoint({3, 7}).h, 7, 1e-12);
  EXPECT_FALSE(MakeWarpCalculator(areas, PixelModel(-2), PixelModel(-2), 1, 0, 1)->Initialize());
}

TEST(LensWarpCalculators, ScaleAutomaticallyToFillThePicture) {
  const dng_rect bounds(kSize);
  const auto calculator =
      MakeWarpCalculator({bounds, bounds, bounds, bounds}, PixelModel(-0.1), PixelModel(-0.1), 1, 0, 1);
  ASSERT_TRUE(calculator->Initialize());
  calculator->ComputeAutoScale(true);
  ASSERT_TRUE(calculator->Initialize());
  EXPECT_GT(calculator->Scale(), 1);
  // The middle of the top edge, which the correction pulls in the least, now comes from just inside the picture.
  EXPECT_NEAR(calculator->UnwarpPoint({0, 149.5}).v, 99.5 - 99.5 * 0.99997, 0.01);
  EXPECT_GT(calculator->UnwarpPoint({99.5, 0}).h, 0);
}

}  // namespace
