/*
 * Pins down the edge behaviour of the number helpers: which calls raise on overflow, which
 * saturate, and how NaN, negative values and halves are treated. The last test covers how a caught
 * exception becomes an error code.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/core/rational.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/core/scalar.h"
#include "support/raises.h"

namespace {

TEST(SafeArithmetic, RaisesExactlyAtTheLimits) {
  EXPECT_EQ(SafeAdd(UINT32_MAX, 0), UINT32_MAX);
  EXPECT_RAISES(kErrorOverflow, SafeAdd(UINT32_MAX, 1));
  EXPECT_EQ(SafeInt32Sub(0, -INT32_MAX), INT32_MAX);
  EXPECT_RAISES(kErrorOverflow, SafeInt32Sub(INT32_MIN, 1));
  // 65535 * 65537 is exactly 2^32 - 1, the largest result that fits, while 2048 * 2048 * 1024 is
  // exactly 2^32.
  EXPECT_EQ(SafeUnsignedMult(65535, 65537), UINT32_MAX);
  EXPECT_RAISES(kErrorOverflow, SafeUnsignedMult(2048, 2048, 1024));
  EXPECT_RAISES(kErrorOverflow, SafeUnsignedMult64(1ULL << 32, 1ULL << 32));
  EXPECT_RAISES(kErrorOverflow, dng_safe_uint32(-1));
  EXPECT_RAISES(kErrorProgram, Set_uint32(0x80000000));
  EXPECT_RAISES(kErrorProgram, SafeCeilDivide(1, 0));
  // Adding the divisor before dividing would wrap in 32 bits, so the quotient must be found
  // another way.
  EXPECT_EQ(SafeCeilDivide(UINT32_MAX, 2), 0x80000000);
  EXPECT_EQ(RoundUpUint32ToMultiple(10, 4), 12U);
  // Rounding up reports overflow by an empty result and does not raise.
  EXPECT_FALSE(RoundUpUint32ToMultiple(UINT32_MAX, 2));
}

TEST(SafeArithmetic, DoesNotTruncateWideOrNegativeOperands) {
  // Cut to 32 bits the first operand would be 0, and the sum a harmless-looking 1.
  EXPECT_RAISES(kErrorOverflow, SafeAdd(uint64_t{1} << 32, 1));
  EXPECT_RAISES(kErrorOverflow, SafeUnsignedMult(-1, 1));
}

TEST(Scalar, ConversionsSaturateAndSurviveNaN) {
  // NaN ends at the lower limit here, and at 0 in the conversions below.
  EXPECT_EQ(Clamp(NAN, 2, 3), 2);
  EXPECT_EQ(TableIndex(NAN, 9), 0);
  EXPECT_EQ(TableIndex(INFINITY, 9), 9);
  EXPECT_EQ(RoundTo<int32_t>(NAN), 0);
  EXPECT_EQ(RoundTo<uint32_t>(NAN), 0U);
  EXPECT_EQ(RoundTo<int32_t>(-2.5), -3);
  EXPECT_EQ(RoundTo<int32_t>(3e9F), INT32_MAX);
  EXPECT_EQ(RoundTo<int64_t>(-1e300), INT64_MIN);
  EXPECT_EQ(RoundTo<uint8_t>(255.7F), 255);
  EXPECT_EQ(FloorTo<int32_t>(-0.25), -1);
  EXPECT_EQ(FloorTo<uint32_t>(-0.25), 0U);
  EXPECT_EQ(CeilTo<int32_t>(1e30), INT32_MAX);
  // Rounds towards minus infinity, so the remainder is not negative: -2 * 4 + 1 = -7.
  EXPECT_EQ(FloorDivide(-7, 4), -2);
  EXPECT_EQ(CeilDivide(-7, 4), -1);
  EXPECT_EQ(FloorModulo(-7, 4), 1);
}

TEST(Rational, PicksADenominatorAndReduces) {
  EXPECT_EQ(dng_urational::FromReal64(0.5), dng_urational(1 << 29, 1 << 30));
  // -2.5 * 32768 = -81920. Small values get larger denominators, such as 2^30 for 0.5, and huge
  // ones saturate over 1.
  EXPECT_EQ(dng_srational::FromReal64(-2.5), dng_srational(-81920, 32768));
  EXPECT_EQ(dng_urational::FromReal64(1e30), dng_urational(UINT32_MAX, 1));
  EXPECT_EQ(dng_urational::FromReal64(-1, 10), dng_urational(0, 10));

  dng_srational value(-1500, 1000);
  value.ReduceByFactor(10);
  // One division by 10 gives -150 / 100 and a second -15 / 10; there it stops, as 15 is not a
  // multiple of 10.
  EXPECT_EQ(value, dng_srational(-15, 10));
  EXPECT_EQ(dng_urational(3, 0).As_real64(), 0);
}

TEST(Errors, ForeignExceptionsGetACode) {
  const auto codeOf = [](auto error) {
    try {
      throw error;
    } catch (...) {
      // The code is read from the exception being handled, so the call belongs inside the catch
      // block.
      return CurrentErrorCode();
    }
  };
  EXPECT_EQ(codeOf(zv_h265_support_exception()), 200026);
  EXPECT_EQ(codeOf(std::bad_alloc()), kErrorMemoryFull);
  EXPECT_EQ(codeOf(7), kErrorProgram);
}

}  // namespace
