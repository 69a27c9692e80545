/*
 * Checks that numbers are parsed whole or refused, that scanning leaves the rest of the text, and
 * that formatting rounds and signs as expected.
 */
#include "foundation/text/numbers.h"

#include <gtest/gtest.h>

namespace {

TEST(Numbers, ParsesOnlyFiniteValuesThatFit) {
  EXPECT_EQ(ParseNumber<double>(" +1.5e2\n"), 150);
  EXPECT_EQ(ParseNumber<int32_t>("-2147483648"), INT32_MIN);
  for (const char* bad : {"", " ", "+", "+-1", "nan", "inf", "1e999", "1,5", "1.5x"}) {
    EXPECT_FALSE(ParseNumber<double>(bad)) << bad;
  }
  EXPECT_FALSE(ParseNumber<int32_t>("2147483648"));
  EXPECT_FALSE(ParseNumber<uint32_t>("-1"));
}

TEST(Numbers, ScanningConsumesOnlyWhatItReads) {
  std::string_view text = " 12/x";
  EXPECT_EQ(ScanNumber<uint32_t>(text), 12U);
  // A failed scan consumes nothing, so the slash is still there.
  EXPECT_FALSE(ScanNumber<uint32_t>(text));
  EXPECT_EQ(text, "/x");
}

TEST(Numbers, Formats) {
  EXPECT_EQ(FormatFixed(-1.256, 2), "-1.26");
  // The value rounds to zero, so neither its minus nor the requested plus is shown.
  EXPECT_EQ(FormatFixed(-0.001, 2, {.plusSign = true}), "0.00");
  EXPECT_EQ(FormatFixed(0.5, 3, {.plusSign = true, .trimZeros = true}), "+0.5");
  EXPECT_EQ(FormatFixed(100, 2, {.trimZeros = true}), "100");
  // Over 300 digits and 1000 decimals must come through whole.
  EXPECT_EQ(ParseNumber<double>(FormatFixed(-1.7e308, 1000)), -1.7e308);
  EXPECT_EQ(FormatGeneral(1234567), "1.23457e+06");
  EXPECT_EQ(FormatShortest(0.1), "0.1");
  EXPECT_EQ(FormatInteger(-7, 3), "-007");
  EXPECT_EQ(FormatInteger(INT64_MIN), "-9223372036854775808");
}

}  // namespace
