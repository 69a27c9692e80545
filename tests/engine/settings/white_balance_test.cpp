/*
 * Checks the conversions between slider positions, absolute temperature and tint, and
 * chromaticity, first as plain functions and then through the settings that hold a white balance.
 */
#include "settings/adjust/white_balance.h"

#include <gtest/gtest.h>

#include "settings/adjust/adjust_params.h"

namespace {

TEST(WhiteBalance, EverySliderPositionSurvivesTheTripThroughChromaticity) {
  zv_adjust_params adjust;
  for (int32_t temperature = -100; temperature <= 100; ++temperature) {
    for (int32_t tint = -100; tint <= 100; ++tint) {
      adjust.SetCustomTempTint({temperature, tint});
      const zv_temp_tint back = adjust.WhiteBalanceTempTint().value();
      // One step lost to rounding fails here, and ASSERT stops at the first of up to 40401
      // positions.
      ASSERT_EQ(std::pair(back.fTemperature, back.fTint), std::pair(temperature, tint));
    }
  }
}

TEST(WhiteBalance, IncrementsSpanTheAbsoluteScales) {
  // -200 is held at the low end, and 0 is not the middle of the absolute scales.
  for (const auto& [increment, temperature, tint] :
       {std::tuple(-200, 2000, -150.0), {0, 5000, 9.562965}, {100, 50000, 150}}) {
    EXPECT_NEAR(IncrementalTemperatureToTemperature(increment), temperature, 1e-9);
    EXPECT_NEAR(IncrementalTintToTint(increment), tint, 1e-9);
  }
  // The numbers fit 140 steps from 40 down to -100: -40 / 140 rounds to -29 percent, and 40 - 29 *
  // 1.4 = -0.6 rounds to -1.
  EXPECT_EQ(RelativeIncrement(0, 40), -29);
  EXPECT_EQ(ApplyRelative(-29, 40), -1);
  EXPECT_EQ(ApplyRelative(100, 40), 100);
}

TEST(WhiteBalance, SnapsToTheStepsOfTheSlider) {
  // Steps widen with temperature, 1800 is raised to the minimum, and tint 4.4 becomes 4.
  for (const auto& [from, to] : {std::pair(1800, 2000), {6130, 6150}, {8420, 8400}, {12345, 12250}, {20600, 21000}}) {
    EXPECT_EQ(WhiteBalanceXYFromTemperatureTint(from, 4.4), TemperatureTintToXY(to, 4)) << from;
  }
  EXPECT_EQ(SnapWhiteBalanceXY({0.3458, 0.3585}, WhiteBalanceScale::kRelative), D50_xy());
  EXPECT_EQ(DefaultWhiteBalanceXY(), TemperatureTintToXY(5500, 10));
}

TEST(WhiteBalance, ModesHaveNamesAndNeedAResolvedWhite) {
  EXPECT_EQ(WhiteBalanceModeFromName("as shot"), WhiteBalanceMode::kAsShot);
  // Case is ignored, but a trailing space is not.
  EXPECT_EQ(WhiteBalanceModeFromName("Daylight "), WhiteBalanceMode::kUnspecified);

  zv_adjust_params adjust;
  EXPECT_EQ(adjust.WhiteBalanceTempTint(), zv_temp_tint());
  adjust.SetWhiteBalanceMode(WhiteBalanceMode::kTungsten);
  // A preset has no value until its white point is resolved.
  EXPECT_FALSE(adjust.WhiteBalanceTempTint());
  adjust.SetResolvedWhitePoint(WhiteBalancePresetXY(WhiteBalanceMode::kTungsten));
  EXPECT_LT(adjust.WhiteBalanceTempTint().value().fTemperature, -40);
}

}  // namespace
