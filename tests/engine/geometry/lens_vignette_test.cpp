/*
 * Checks that a lens profile undoes the darkening towards a picture's edges, using synthetic grey
 * pictures darkened by a known formula and comparing renders as pixel ratios. A rendering test
 * installs its profile first, and the profile then reaches the renders as shared state, through
 * settings that merely switch it on, so that order matters. Radii are taken from the centre of the
 * whole picture in units of the focal length, both where pictures are darkened and where gains are
 * predicted. The test of curve acceptance works on curves alone, without a render.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/core/scalar.h"
#include "geometry/warp/warp_transform.h"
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
        // Pixels are counted from 0, so the middle of 120 rows is 59.5. Taking 60 would darken the
        // picture around a point half a pixel away from the lens's centre.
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
  // The same 35 mm as the node of VignettingNode; the two must change together.
  exif.fFocalLength = {35, 1};
  return negative;
}

// With the default empty curve the polynomial describes the fall-off alone; a test of the curve
// passes zero coefficients so that the curve does.
zv_lens_profile_node VignettingNode(std::initializer_list<double> k, const dng_piecewise_linear& curve = {}) {
  zv_lens_profile_node node;
  node.fFocalLength = 35;
  // The profile holds the focal length as a fraction of the longer side, here 150 / 180 = 0.83,
  // which makes its radii the same as those of Picture.
  node.fVignetting.fFocalLengthX = node.fVignetting.fFocalLengthY = kFocalPixels / kSize.h;
  node.fVignetting.fParams = dng_vector::Of(k);
  node.fVignetting.fPiecewiseGain = curve;
  return node;
}

/// The largest relative difference between the corrected picture and a flat one.
double DepartureFromFlat(const zv_negative& darkened) {
  // The reference is rendered without the correction, so whatever else the render does to grey
  // cancels in the ratio below.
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
  // Shows that there is something to correct: without the profile the corner must be at least 3%
  // darker than the middle, or the check after it would prove nothing.
  EXPECT_LT(test::Render(*polynomial, off)(0, 0, 1), 0.97 * test::Render(*polynomial, off)(60, 90, 1));
  EXPECT_LT(DepartureFromFlat(*polynomial), 0.01);

  dng_piecewise_linear curve;
  for (const double r : {0.0, 0.3, 0.6, 0.9, 1.2}) curve.Add(r, 1 - 0.25 * r * r);
  test::InstallLensProfile(test::MakeLensProfile({VignettingNode({0, 0, 0}, curve)}), "curve.lcp");
  // The picture is darkened by the interpolated curve, not by the parabola its points lie on. At r
  // = 0.45 the curve gives (0.9775 + 0.91) / 2 = 0.9438 and the parabola 0.9494, a difference that
  // would count as an error of the correction.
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
  // Neither crop shares the picture's centre at (59.5, 89.5): their own centres are (44.5, 64.5)
  // and (64.5, 94.5). A correction centred on the crop would therefore differ from the whole
  // render.
  for (const dng_point origin : {dng_point(0, 0), dng_point(20, 30)}) {
    const auto cropped = Picture(illumination);
    // The crop setters take the horizontal value first, whereas dng_point and OfSize take the
    // vertical one first.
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
  // The values are 0.96, 0.9 and 0.8, with no point at the centre.
  for (const double r : {0.2, 0.5, 1.0}) falling.Add(r, 1 - 0.2 * r);
  // The values are 0.9, 0.8 and 0.9: the curve falls at first, so it is the rise at the end that
  // must have it refused.
  for (const double r : {0.0, 0.5, 1.0}) rising.Add(r, r == 0.5 ? 0.8 : 0.9);
  const auto curve = MakeMonotoneVignetteCurve(falling);
  ASSERT_TRUE(curve);
  EXPECT_NEAR(curve->Evaluate(0), 1, 1e-9);  // A point at the centre is added.
  EXPECT_NEAR(curve->Evaluate(0.5), 0.9, 1e-9);
  EXPECT_EQ(MakeMonotoneVignetteCurve(rising), nullptr);
}

TEST(LensProfileVignette, TakesTheSlidersGainWhereTheLensThatBentTheWholePictureSawTheCrop) {
  // Off the picture's centre, where the lens's centre is.
  constexpr dng_rect kCrop(6, 10, 96, 130);
  const auto negative = Picture([](double) { return 0.5; });
  negative->SetDefaultCropOrigin(uint32_t(kCrop.l), uint32_t(kCrop.t));
  negative->SetDefaultCropSize(uint32_t(kCrop.W()), uint32_t(kCrop.H()));
  // The ratio of two renders is the gain only while the output is proportional to the light, hence
  // the linear output space.
  const auto linear = [&](test::SettingValues values) {
    zv_params params = test::SettingsFor(*negative, values);
    params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kProPhotoLinear);
    params.fView.fStatisticsRender = true;
    return params;
  };
  const zv_params corrected = linear({{Setting::kLensProfileEnable, 1}});
  // Differs from the settings above in the slider alone, so dividing the two renders leaves just
  // the slider's gain.
  const zv_params brightened = linear({{Setting::kLensProfileEnable, 1}, {Setting::kVignetteAmount, 100}});

  // Pulled in, the crop's border sees within the crop; pushed out, it sees the picture around the crop.
  for (const double k1 : {-0.1, 0.1}) {
    zv_lens_profile profile = test::MakeLensProfile({test::DistortionNode(35, k1, 0, kFocalPixels / kSize.h)});
    zv_lens_profile_info info = profile.Info();
    // The expected radius below has no term for an extra scale.
    info.fAutoScale = false;
    profile.SetInfo(info);
    test::InstallLensProfile(profile, "distortion.lcp");
    ASSERT_NE(negative->MakeWarpTransform(corrected, true), nullptr);
    const test::Pixels plain = test::Render(*negative, corrected, {.bufferType = BufferType::k32});
    const test::Pixels vignetted = test::Render(*negative, brightened, {.bufferType = BufferType::k32});

    // An output pixel shows the sensor's at the radius r (1 + k1 (r / f)^2) from the lens's centre, and the sliders'
    // gain there is 1 + 3 x^3 of the squared radius x from the crop's centre, 1 at the crop's corners.
    const dng_point_real64 lens((kSize.v - 1) / 2.0, (kSize.h - 1) / 2.0);
    const dng_point_real64 middle(kCrop.t + (kCrop.H() - 1) / 2.0, kCrop.l + (kCrop.W() - 1) / 2.0);
    // The crop is 90 by 120 pixels, so this is 75.
    const double halfDiagonal = std::hypot(kCrop.H(), kCrop.W()) / 2;
    double largest = 0;
    for (int32_t row = 0; row < int32_t(kCrop.H()); ++row) {
      for (int32_t col = 0; col < int32_t(kCrop.W()); ++col) {
        const dng_point_real64 offset(kCrop.t + row - lens.v, kCrop.l + col - lens.h);
        const double bend = 1 + k1 * (Square(offset.v) + Square(offset.h)) / Square(kFocalPixels);
        const dng_point_real64 seen(lens.v + offset.v * bend, lens.h + offset.h * bend);
        // For the crop's first pixel, (6, 10), k1 = -0.1 gives a bend of 0.959 and the point (8.2,
        // 13.2), so x = 0.88 and the gain is 3.05; without the bend it would be 3.84. With k1 =
        // 0.1 the point is (3.8, 6.8), outside the crop, where x would be 1.09 and the limit of 1
        // holds the gain at 4.
        const double x = std::min((Square(seen.v - middle.v) + Square(seen.h - middle.h)) / Square(halfDiagonal), 1.0);
        const double gain = double(vignetted(row, col, 1)) / plain(row, col, 1);
        largest = std::max(largest, std::abs(gain / (1 + 3 * x * x * x) - 1));
      }
    }
    EXPECT_LT(largest, 0.01) << k1;
  }
}

}  // namespace
