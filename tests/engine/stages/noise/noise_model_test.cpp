#include <gtest/gtest.h>

#include <cmath>

#include "foundation/host/engine_host.h"
#include "metadata/records/exif.h"
#include "render/context/level_geometry.h"
#include "settings/params.h"
#include "stages/noise/denoise_params.h"
#include "stages/noise/noise_table.h"
#include "support/test_negative.h"

namespace {

std::unique_ptr<zv_negative> GreyNegative(bool isRaw) {
  return test::MakeTestNegative({400, 400}, [](int32_t, int32_t) { return std::array{0.2f, 0.2f, 0.2f}; },
                                {.fSceneReferred = isRaw});
}

TEST(NoiseTable, InterpolatesBetweenRowsAndScalesBeyondThem) {
  const zv_noise_table table =
      BuildNoiseTable3(std::array{100., 0., 0., 2., 100., 0., 0., 300., 0., 0., 4., 400., 0., 0.});
  const std::array<double, 3> cases[] = {{0, 2, 100}, {50, 1, 25}, {200, 3, 225}, {300, 4, 400}, {600, 8, 1600}};
  for (const auto& [iso, scale, offset] : cases) {
    const dng_noise_function green = MakeNoiseProfileFromTable(table, uint32_t(iso)).NoiseFunction(1);
    EXPECT_NEAR(green.Scale() * 65535, scale, 1e-9);
    EXPECT_NEAR(green.Offset() * 65535 * 65535, offset, 1e-6);
  }
  const zv_noise_table unsorted = BuildNoiseTable1(std::array{100., 1., 1., 100., 1., 1., 800., 1., 1.});
  EXPECT_EQ(ErrorCodeOf([&] { MakeNoiseProfileFromTable(unsorted, 200); }), kErrorProgram);
}

TEST(NoiseCurves, MakeNoiseEquallyStrongEverywhere) {
  const dng_noise_function noise(2e-4, 3e-6);
  const zv_flatten_raw_noise_curve raw(noise);
  const zv_flatten_noise_curve plain(0.002, 0.01);
  const zv_flatten_raw_noise_curve shifted(noise, 0.05, 0.25);
  const auto slope = [](const dng_1d_function& curve, double x) {
    return (curve.Evaluate(x + 1e-6) - curve.Evaluate(x)) / 1e-6;
  };
  for (const double x : {0.01, 0.04, 0.3, 0.9}) {
    EXPECT_NEAR(slope(raw, x) * noise.Evaluate(x), raw.Norm(), 1e-6);
    EXPECT_NEAR(slope(plain, x) * (0.002 + 0.01 * std::sqrt(x)), plain.Norm(), 1e-6);
    EXPECT_NEAR(shifted.EvaluateInverse(shifted.Evaluate(x)), x, 1e-9);
  }
  EXPECT_NEAR(raw.Evaluate(1), 1, 1e-9);
  EXPECT_NEAR(shifted.Evaluate(0.05), 0.25, 1e-9);
}

TEST(NoiseCurves, TrustAProfileUnlessAPhoneMadeItUp) {
  const auto negative = GreyNegative(/*isRaw=*/true);
  const auto usesBuiltIn = [&] { return MakeRawNoiseCurve(*negative, 1, 0, 0).fBuiltinUsed; };
  EXPECT_TRUE(usesBuiltIn());

  negative->SetSource(SourceKind::kDNG);
  negative->SetNoiseProfile(dng_noise_profile({{1e-5, 1e-8}, {1e-4, 2e-4}, {1e-5, 1e-8}}));
  EXPECT_FALSE(usesBuiltIn());
  EXPECT_DOUBLE_EQ(MakeRawNoiseCurve(*negative, 2, 0, 0).fCurve.Noise().Offset(), 8e-4);

  dng_exif& exif = negative->ExifRecord();
  exif.fMake = dng_string("SAMSUNG");
  EXPECT_TRUE(usesBuiltIn());
  exif.fFocalLength = {10, 1};
  exif.fFocalLengthIn35mmFilm = 40;
  EXPECT_FALSE(usesBuiltIn());
}

TEST(DenoiseParams, FollowTheSlidersTheSizeAndTheQuality) {
  zv_host host;
  const auto finished = GreyNegative(/*isRaw=*/false);
  const auto raw = GreyNegative(/*isRaw=*/true);
  zv_params params;
  params.fAdjust.SetResolvedWhitePoint(D50_xy());
  const auto make = [&](const zv_negative& negative, uint32_t level) {
    return zv_denoise_params(host, negative, params, zv_level_geometry(negative, level), 1, 0, 0);
  };

  params[Setting::kColorNoiseReduction] = 25;
  for (const auto& [smoothness, radius] : {std::pair(0, 3.0), {50, 6.0}, {100, 12.0}}) {
    params[Setting::kColorNoiseReductionSmoothness] = smoothness;
    EXPECT_DOUBLE_EQ(make(*finished, 0).fColorRadius, radius);
    EXPECT_DOUBLE_EQ(make(*finished, 1).fColorRadius, radius / 2);
  }
  EXPECT_FALSE(make(*finished, 0).fReduceLuminance);

  // At its base speed a camera's noise does not show in a reduced picture.
  EXPECT_TRUE(make(*raw, 0).fReduceColor);
  EXPECT_FALSE(make(*raw, 1).fReduceColor);

  const dng_fingerprint before = make(*raw, 0).Fingerprint();
  params[Setting::kLuminanceSmoothing] = 100;
  EXPECT_EQ(make(*raw, 0).fLumSmoothing[0], 1);
  EXPECT_NE(make(*raw, 0).Fingerprint(), before);
  params.fView.fQualityLevel = RenderQuality::kNoNoiseReduction;
  EXPECT_FALSE(make(*raw, 0).fReduceLuminance || make(*raw, 0).fReduceColor);
}

}  // namespace
