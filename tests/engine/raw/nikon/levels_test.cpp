/*
 * Checks values that follow from the camera model and shot settings and not from pixels: the
 * exposure change in stops, the white and black levels, and the colour calibration. The exposure
 * change is returned directly, while the other two are set on a negative from a zv_shared filled
 * in by hand. Each of those cases makes its own negative, so nothing carries over from the one
 * before.
 */
#include <gtest/gtest.h>

#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "negative/sensor/linearization_info.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/nikon/levels.h"

namespace {

TEST(NikonLevels, LowISOSpeedsAndActiveDLightingMoveTheExposure) {
  // The P340 rows straddle a limit: no change at ISO 6400, one stop at 6401.
  const struct {
    uint32_t code, iso, activeDLighting;
    double stops;
  } cases[] = {
      {camera::kNikonD90, 125, 0, -0.47},      {camera::kNikonD3X, 80, 5, 0.34},
      {camera::kNikonD3X, 200, 7, 1.0},        {camera::kNikonD700, 100, 7, -1.0},
      {camera::kNikonD810, 31, 0, -1.0},       {camera::kNikonCoolpixP340, 6400, 0, 0},
      {camera::kNikonCoolpixP340, 6401, 0, 1}, {camera::kNikonD2H, 100, 7, 0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(NikonBaselineExposureChange({.fCode = c.code, .fISO = c.iso}, c.activeDLighting), c.stops, 1e-12)
        << c.code << " at " << c.iso;
  }
}

TEST(NikonLevels, WhiteAndBlackFollowTheModelAndBitDepth) {
  zv_host host;
  zv_shared shared;
  // Four different levels, so that taking the wrong one would show. The D5 expects the first as it
  // is, 600, and the D4S at 12 bits a quarter of it, 150, while the D3 expects 0 although these
  // are set.
  shared.fNikon.fBlackLevels = {600, 604, 608, 612};
  const struct {
    uint32_t code, bits;
    bool smallRaw;
    double white, firstBlack;
  } cases[] = {
      {camera::kNikonD2H, 12, false, 3880, 0},
      {camera::kNikonD3, 14, false, 15892, 0},
      {camera::kNikonD3, 12, false, 3972, 0},
      {camera::kNikonD3S, 14, false, 15520, 0},
      {camera::kNikonD4S, 12, true, 65535, 0},
      {camera::kNikonD4S, 12, false, 3880, 150},
      {camera::kNikonD5, 14, false, 15520, 600},
      {camera::kNikonD300, 12, false, 3808, 0},
      {camera::kNikonCoolpixP340, 12, false, 3800, 200},
  };
  for (const auto& c : cases) {
    const auto negative = zv_negative::Make(host);
    SetNikonBlackAndWhite(*negative, shared, {.fCode = c.code, .fBits = c.bits, .fISO = 100, .fSmallRaw = c.smallRaw});
    EXPECT_EQ(negative->WhiteLevel(), c.white) << c.code;
    const auto* info = negative->GetLinearizationInfo();
    // No linearization info counts as a black of 0 here, so rows that expect 0 pass with or
    // without it.
    EXPECT_EQ(info ? info->fBlackLevel[0][0][0] : 0.0, c.firstBlack) << c.code;
  }
}

TEST(NikonLevels, TheP7100IsCalibratedOnlyByPlausibleGains) {
  zv_host host;
  // The factors are 1.6986301369863013 / red and 2.156555772994129 / blue; 1.0 / 1.6986... lies outside 0.8 to 1.25.
  for (const auto& [red, blue, calibrated] :
       {std::tuple{1.6986301369863013 / 1.1, 2.156555772994129, true}, std::tuple{1.0, 2.156555772994129, false}}) {
    const auto negative = zv_negative::Make(host);
    negative->SetColorChannels(3);
    zv_shared shared;
    shared.fNikon.fWhiteBalanceGains = {red, blue};
    SetNikonBalance(*negative, shared, {.fCode = camera::kNikonCoolpixP7100});
    const dng_matrix& calibration = negative->CameraCalibration1();
    // The first gains make red's factor 1.1 and blue's 1. The second keep blue's at 1, yet red's
    // 1.6986 alone must leave the matrix empty.
    EXPECT_EQ(calibration.IsEmpty(), !calibrated) << red;
    if (calibrated) {
      EXPECT_NEAR(calibration[0][0], 1.1, 1e-12);
    }
  }
}

}  // namespace
