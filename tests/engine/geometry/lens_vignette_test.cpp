#include <gtest/gtest.h>

#include <cmath>

#include "lens_profiles.h"
#include "metadata/records/exif.h"
#include "stages/effects/vignette_calculator.h"
#include "support/renders.h"

namespace {

constexpr dng_point kSize(120, 180);
constexpr double kFocalPixels = 150;
constexpr double kGrey = 0.4;

std::unique_ptr<zv_negative> Picture(const std::function<double(double)>& illumination) {
  auto negative = test::MakeTestNegative(
      kSize,
      [&](int32_t row, int32_t col) {
        const double r = std::hypot(row - (kSize.v - 1) / 2.0, col - (kSize.h - 1) / 2.0) / kFocalPixels;
        const auto value = float(kGrey * illumination(r));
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

zv_lens_profile_node VignettingNode(std::initializer_list<double> k, const dng_piecewise_linear& curve = {}) {
  zv_lens_profile_node node;
  node.fFocalLength = 35;
  node.fVignetting.fFocalLengthX = node.fVignetting.fFocalLengthY = kFocalPixels / kSize.h;
  node.fVignetting.fParams = dng_vector::Of(k);
  node.fVignetting.fPiecewiseGain = curve;
  return node;
}

/// The largest relative difference between the corrected picture and a flat one.
double DepartureFromFlat(const zv_negative& darkened) {
  const auto flat = Picture([](double) { return 1.0; });
  const test::Pixels expected = test::Render(*flat, test::SettingsFor(*flat));
  const zv_params on = test::SettingsFor(darkened, {{Setting::kLensProfileEnable, 1}});
  const test::Pixels corrected = test::Render(darkened, on);
  EXPECT_TRUE(test::RendersAlikeForAnyTiling(darkened, on));
  double largest = 0;
  for (int32_t row = 0; row < kSize.v; ++row) {
    for (int32_t col = 0; col < kSize.h; ++col) {
      largest = std::max(largest, std::abs(double(corrected(row, col, 1)) / expected(row, col, 1) - 1));
    }
  }
  return largest;
}

TEST(LensProfileVignette, BrightensTheCornersBackToFlat) {
  test::InstallLensProfile(test::MakeLensProfile({VignettingNode({-0.3, 0.05, 0})}), "polynomial.lcp");
  const auto polynomial = Picture([](double r) { return 1 - 0.3 * r * r + 0.05 * std::pow(r, 4); });
  const zv_params off = test::SettingsFor(*polynomial);
  EXPECT_LT(test::Render(*polynomial, off)(0, 0, 1), 0.97 * test::Render(*polynomial, off)(60, 90, 1));
  EXPECT_LT(DepartureFromFlat(*polynomial), 0.01);

  dng_piecewise_linear curve;
  for (const double r : {0.0, 0.3, 0.6, 0.9, 1.2}) curve.Add(r, 1 - 0.25 * r * r);
  test::InstallLensProfile(test::MakeLensProfile({VignettingNode({0, 0, 0}, curve)}), "curve.lcp");
  EXPECT_LT(DepartureFromFlat(*Picture([&](double r) { return curve.Evaluate(r); })), 0.01);
}

TEST(LensProfileVignette, ACropOffThePicturesCentreShowsThatPartOfTheCorrectedPicture) {
  // The lens's centre is the whole picture's, for its warp as for its vignette, whatever part the crop shows.
  zv_lens_profile_node node = VignettingNode({-0.3, 0.05, 0});
  node.fDistortion = test::DistortionNode(35, -0.2, 0, kFocalPixels / kSize.h).fDistortion;
  zv_lens_profile profile = test::MakeLensProfile({node});
  zv_lens_profile_info info = profile.Info();
  info.fAutoScale = false;  // It would scale each crop to fill itself.
  profile.SetInfo(info);
  test::InstallLensProfile(profile, "both.lcp");
  const auto illumination = [](double r) { return 1 - 0.3 * r * r + 0.05 * std::pow(r, 4); };
  const auto whole = Picture(illumination);
  const zv_params on = test::SettingsFor(*whole, {{Setting::kLensProfileEnable, 1}});
  const test::Pixels all = test::Render(*whole, on);
  for (const dng_point origin : {dng_point(0, 0), dng_point(20, 30)}) {
    const auto cropped = Picture(illumination);
    cropped->SetDefaultCropOrigin(origin.h, origin.v);
    cropped->SetDefaultCropSize(130, 90);
    const test::Pixels part = test::Render(*cropped, on);
    ASSERT_EQ(part.area, dng_rect::OfSize(90, 130));
    double largest = 0;
    for (int32_t row = 0; row < part.area.b; ++row) {
      for (int32_t col = 0; col < part.area.r; ++col) {
        largest = std::max(largest, std::abs(double(part(row, col, 1)) / all(row + origin.v, col + origin.h, 1) - 1));
      }
    }
    EXPECT_LT(largest, 5e-4) << origin.v << ", " << origin.h;
  }
}

TEST(LensProfileVignette, TakesOnlyCurvesThatFallAsTheyGoOut) {
  dng_piecewise_linear falling, rising;
  for (const double r : {0.2, 0.5, 1.0}) falling.Add(r, 1 - 0.2 * r);
  for (const double r : {0.0, 0.5, 1.0}) rising.Add(r, r == 0.5 ? 0.8 : 0.9);
  const auto curve = MakeMonotoneVignetteCurve(falling);
  ASSERT_TRUE(curve);
  EXPECT_NEAR(curve->Evaluate(0), 1, 1e-9);  // A point at the centre is added.
  EXPECT_NEAR(curve->Evaluate(0.5), 0.9, 1e-9);
  EXPECT_EQ(MakeMonotoneVignetteCurve(rising), nullptr);
}

}  // namespace
