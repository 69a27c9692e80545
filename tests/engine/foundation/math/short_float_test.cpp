/*
 * Compares the 16-bit and 24-bit float conversions with values worked out from their bit layouts.
 * Halves are tested over every finite pattern, and both formats at their rounding and range
 * limits, mostly by encoding and then decoding.
 */
#include "foundation/math/short_float.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ShortFloat, EveryFiniteHalfHasItsDefinedValueAndRoundTrips) {
  // Patterns from 0x7C00 on are infinity and NaN, so the loop stops short of them.
  for (int bits = 0; bits < 0x7C00; ++bits) {
    const int exponent = bits >> 10, mantissa = bits & 0x3FF;
    // Exponent 0 has no implied leading bit. Otherwise 1024 supplies it: 0x3C00 has exponent 15
    // and mantissa 0, giving 1024 * 2^-10 = 1.
    const float value = exponent == 0 ? std::ldexp(mantissa, -24) : std::ldexp(mantissa + 1024, exponent - 25);
    ASSERT_EQ(Float16ToFloat32(bits | 0x8000), -value);
    ASSERT_EQ(Float32ToFloat16(value), bits);
  }
}

TEST(ShortFloat, HalvesRoundAndSaturate) {
  const std::pair<float, float> cases[] = {
      {1 + 0x1p-11F, 1 + 0x1p-10F},
      {2 - 0x1p-12F, 2},
      {0x1p-25F, 0x1p-24F},
      {1e-8F, 0},
      {70'000, 65'504},
      {-INFINITY, -65'504},
      {NAN, 0},
      // A NaN whose payload lies below the bits that a half keeps stays NaN, not infinity.
      {std::bit_cast<float>(0x7F800001), 0}};
  for (const auto& [input, expected] : cases) EXPECT_EQ(Float16ToFloat32(Float32ToFloat16(input)), expected) << input;
  // 65520 is halfway between 65504 and 65536 and rounds up to the bits of infinity, so the encoder
  // itself does not clamp it.
  EXPECT_EQ(Float32ToFloat16(65'520), 0x7C00);
}

TEST(ShortFloat, TwentyFourBitsTruncateAndSaturate) {
  // This is 2^64 - 2^47: sixteen mantissa bits set and the seven that the format drops clear.
  constexpr auto kLargest = std::bit_cast<float>(0x5F7FFF80);
  const std::pair<float, float> cases[] = {{1 + 0x1p-17F, 1},
                                           {1 + 0x1p-16F, 1 + 0x1p-16F},
                                           {0x1p-70F, 0x1p-70F},
                                           {0x1p-78F, 0x1p-78F},
                                           {0x1p-79F, 0},
                                           {0x1p63F, 0x1p63F},
                                           {0x1.8p64F, kLargest},
                                           {-INFINITY, -kLargest},
                                           {std::bit_cast<float>(0x7F800001), 0}};
  for (const auto& [input, expected] : cases) EXPECT_EQ(Float24ToFloat32(Float32ToFloat24(input)), expected) << input;
  EXPECT_EQ(Float32ToFloat24(1), 0x3F0000U);
}

}  // namespace
