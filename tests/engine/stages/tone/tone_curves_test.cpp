/*
 * Evaluates tone curves and their parameters directly, mostly without rendering a picture. A
 * shared helper checks the shape of each curve, and further cases pin known values, bit-exact
 * table lookups, the influence of a camera profile, the split of exposure into its parts, and the
 * remapping of detail and edges. The expected numbers are worked out apart from the engine
 * wherever a short formula gives them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "negative/profiles/camera_profile.h"
#include "render/stages/log_curves.h"
#include "stages/tone/exposure_curves.h"
#include "stages/tone/exposure_params.h"
#include "stages/tone/remap.h"
#include "stages/tone/tone_stage_curve.h"
#include "support/raises.h"
#include "support/renders.h"
#include "support/stages.h"

namespace test {
namespace {

using enum Setting;

/// From 0 to 1 without falling or jumping, and undone by its inverse where it is not flat.
void ExpectToneCurve(const dng_1d_function& curve, bool checkInverse = false) {
  EXPECT_NEAR(curve.Evaluate(0), 0, 1e-6);
  EXPECT_NEAR(curve.Evaluate(1), 1, 1e-6);
  // Places below 0.05 are left out, so a curve may climb more steeply there without failing.
  for (int i = 50; i < 1000; ++i) {
    const double y = curve.Evaluate(i / 1000.0);
    const double rise = curve.Evaluate((i + 1) / 1000.0) - y;
    // A rise of 0.06 over a step of 0.001 allows a slope of up to 60. A failed assertion leaves
    // only this helper, so the caller goes on to its next curve.
    ASSERT_TRUE(rise >= 0 && rise < 0.06) << i << ": " << rise;
    if (checkInverse) {
      ASSERT_NEAR(curve.EvaluateInverse(y), i / 1000.0, 1e-4);
    }
  }
}

TEST(ToneCurves, RiseFromBlackToWhite) {
  ExpectToneCurve(dng_tone_curve_tvq3_default::Get(), true);
  for (const double stops : {-3.0, 0.7, 3.0}) ExpectToneCurve(zv_curve_brightness(stops), true);
  for (const double gamma : {0.5, 2.0}) ExpectToneCurve(dng_function_GammaEncode(gamma), true);
  for (const double key : {0.0, 0.18, 1.0, 2.88}) {
    for (const int32_t amount : {-100, 100}) ExpectToneCurve(zv_curve_contrast_key(amount, key));
  }
  ExpectToneCurve(zv_slope_map(1.5), true);
  ExpectToneCurve(zv_curve_exposure(0.2));
  ExpectToneCurve(dng_function_exposure_ramp(0.5, 0.1, 0.1));
  ExpectToneCurve(zv_black_lift_curve(0.25));
  // The second has an arc whose x is linear in its parameter.
  ExpectToneCurve(zv_black_subtract_curve(0.02, 0.1, 0.5));
  ExpectToneCurve(zv_black_subtract_curve(0, 1.0 / 3, 0));
}

TEST(ToneCurves, PassThroughKnownPoints) {
  const auto& base = dng_tone_curve_tvq3_default::Get();
  EXPECT_NEAR(base.Evaluate(0.25), 0.52069, 1e-5);
  EXPECT_NEAR(base.EvaluateInverse(0.75), 0.43434, 1e-5);
  EXPECT_NEAR(zv_curve_contrast_key(60, 0.1).Evaluate(0.1), 0.1, 1e-9);
  // Five stops are a factor of 32, and so close to black the rolloff has not yet begun to bend the
  // line.
  EXPECT_NEAR(zv_exposure_rolloff_curve(5).Evaluate(1e-4), 32e-4, 1e-9);
  EXPECT_NEAR(zv_fill_light_function(1).Evaluate(0), 13, 1e-9);
  // The lift is not proportional to the amount: half of it gives 3.67 at black, less than a third
  // of the 13 above.
  EXPECT_NEAR(zv_fill_light_function(0.5).Evaluate(0), 11.0 / 3, 1e-9);
  EXPECT_LT(zv_fill_light_function(0, 2).Evaluate(0.8), 0.9);
  EXPECT_NEAR(zv_function_log_encode(0.01, 0.25).Evaluate(0), 0.13711, 1e-5);
  EXPECT_NEAR(zv_function_log_decode(0, 0).Evaluate(0.85165), 0.5, 1e-4);
  EXPECT_NEAR(zv_function_log_encode_green_balance().Evaluate(1), 0.14943, 1e-5);
  EXPECT_NEAR(zv_log_thresh_func(1.8, 1 / 1.8, 0.01, 1).Evaluate(1), std::log(1.8) / std::log(100), 2e-3);
}

TEST(ToneCurves, EncodingsAtTheSamplesAreTheVeryValues) {
  // The places that tables sample, a zero of either sign, and places between and beyond them.
  std::vector<double> places = {0.0, -0.0, -1.0 / 4096, 1.5 / 4096, 1 + 1.0 / 4096, 0.1, 2, -2};
  // Multiples of 1/4096 are exact in binary, so these land on the table places themselves and not
  // merely near them.
  for (int i = 1; i <= 4096; i += 7) places.push_back(i / 4096.0);
  places.push_back(1);
  // Compares the bits, since == would take 0.0 and -0.0 for the same value.
  const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (const double x : places) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(same(EncodeGamma22AtSamples(x), EncodeGamma22(x)));
    // The second value is the round trip through the encoding, not the decoding of x itself.
    const auto [encoded, decoded] = EncodeSRGBAtSamples(x);
    EXPECT_TRUE(same(encoded, EncodeSRGB(x)));
    EXPECT_TRUE(same(decoded, DecodeSRGB(EncodeSRGB(x))));
  }
}

TEST(ToneCurves, FlareBendsSmoothlyToItsEnd) {
  // The first piece rises by 0.005 over 0.25, a slope of 0.02. An end of 0.02 carries on in a
  // straight line, while 0.01 has to flatten and 0.5 has to steepen, all without a kink at 0.25.
  for (const double end : {0.01, 0.02, 0.5}) {
    const auto flare = [&](double x) { return MapParamToFlare(x, {0, 0.25, 1}, {0, 0.005, end}); };
    EXPECT_NEAR(flare(0.2501) - flare(0.25), flare(0.25) - flare(0.2499), 1e-7);
    EXPECT_NEAR(flare(1), end, 1e-9);
  }
  // Two places that coincide leave no width for the first piece, which is an error of the caller.
  EXPECT_RAISES(kErrorProgram, MapParamToFlare(0, {0, 0, 1}, {0, 0, 1}));
}

TEST(ToneCurves, AProfileCurveStandsForTheDefaultRendering) {
  const auto negative =
      MakeTestNegative({4, 4}, [](int32_t, int32_t) { return std::array{0.f, 0.f, 0.f}; }, {.fSceneReferred = true});
  // The copy has to be made before ClearProfiles, which would take away the profile it is copied
  // from.
  auto profile = std::make_unique<dng_camera_profile>(negative->ProfileByIndex(0));
  // Each point gives the output first: {0.4, 0.2} takes 0.2 to 0.4, as the check below expects.
  profile->SetToneCurve({.fCoord = {{0, 0}, {0.4, 0.2}, {1, 1}}});
  negative->ClearProfiles();
  negative->AddProfile(std::move(profile));

  for (const auto version : {zv_process_version::k2010, zv_process_version::k2012}) {
    zv_adjust_params adjust(DefaultsMode::kRaw);
    adjust.fProcessVersion = version;
    const zv_exposure_params exposure(adjust, false);
    const zv_tone_stage_curve curve = MakeToneStageCurve(adjust, exposure, negative.get());
    EXPECT_NEAR(curve.Evaluate(0.2), 0.4, 1e-4);
    // The key must tell this curve from the one made without a negative, or the two could be taken
    // for each other.
    EXPECT_NE(curve.fKey, MakeToneStageCurve(adjust, exposure, nullptr).fKey);
  }
}

TEST(ToneCurves, TheMidpointInputLandsOnTheMiddle) {
  zv_adjust_params adjust(DefaultsMode::kRendered);
  adjust.fProcessVersion = zv_process_version::k2010;
  for (const double stops : {-2.5, -0.5, 0.8}) {
    zv_exposure_params exposure(0, 1, adjust.fProcessVersion);
    exposure.fCurveExposure = stops;
    const double input = ToneStageMidpointInput(exposure, nullptr);
    // The middle is meant in the gamma 2.2 encoding, which is about 0.22 in linear light.
    EXPECT_NEAR(EncodeGamma22(MakeToneStageCurve(adjust, exposure, nullptr).Evaluate(input)), 0.5, 1e-4);
  }
}

TEST(ExposureSplit, SharesOutTheStops) {
  struct Case {
    int32_t exposure, whites;
    double gain, highlights, curve;
  };
  // The slider counts hundredths of a stop. 300 becomes 1 + 2 stops, or 2 + 1 once the whites are
  // raised, and -250 becomes -1.5 - 1. 700 comes to five stops in all, not seven.
  for (const Case& c : {Case{300, 0, 1, 2, 0}, Case{300, 50, 2, 1, 0}, Case{50, 50, 0.5, 0, 0}, Case{700, 0, 1, 4, 0},
                        Case{-250, 0, -1.5, 0, -1}}) {
    zv_adjust_params adjust;
    adjust[kExposure2012] = c.exposure;
    adjust[kWhites2012] = c.whites;
    zv_exposure_params exposure(adjust, false);
    exposure.fHeadroomStops = 1;
    exposure.SetExposure(0, 0);
    EXPECT_EQ(std::tuple(exposure.fGainStops, exposure.fHighlightStops, exposure.fCurveExposure),
              std::tuple(c.gain, c.highlights, c.curve));
  }

  zv_exposure_params legacy(-1, 0, zv_process_version::k2010);
  legacy.SetExposure(0.5, 0);
  // The exposures add up to -1 + 0.5 = -0.5 stops, and 2 to the power of -0.5 is the root of a
  // half.
  EXPECT_DOUBLE_EQ(legacy.fLinearScale, std::sqrt(0.5));
  EXPECT_DOUBLE_EQ(legacy.fExposure, -0.5);
}

TEST(Remap, TreatsDetailAndEdgesApart) {
  const auto remap = [](zv_laplacian_filter_params filter) {
    return RunOnColor({-3, 0.75, 1, 5}, [&](zv_pipe& pipe) { AppendStage_Remap(pipe, filter, 1, 4); });
  };
  // Input 1 stays put in all three cases, and the others move by their distance from it. Here
  // distances beyond 1 are cut to 1, so -3 becomes 0 and 5 becomes 2.
  EXPECT_EQ(remap({1, 0, 1}), (std::vector<float>{0, 0.75, 1, 2}));
  // What exceeds a distance of 1 is halved: 5 is 4 away, which becomes 1 + 0.5 * 3 = 2.5 and gives
  // 3.5.
  EXPECT_EQ(remap({1, 0.5, 1}), (std::vector<float>{-1.5, 0.75, 1, 3.5}));
  // Within a distance of 1 the root is taken: 0.75 is 0.25 away, which becomes 0.5. The far values
  // keep their places.
  EXPECT_EQ(remap({0.5, 1, 1}), (std::vector<float>{-3, 0.5, 1, 5}));
}

}  // namespace
}  // namespace test
