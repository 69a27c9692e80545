/*
 * Checks the encoding between linear and nonlinear samples in its several forms: fixed tables,
 * 16-bit and float converters, filled tables and the function object. The function object is the
 * reference for the 16-bit converters, which in turn must equal the filled tables exactly. Floats
 * are tested by a round trip in place.
 */
#include "foundation/color/nonlinear.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "foundation/image/pixel_buffer.h"

namespace {

// The buffer only points into the vector, which must outlive it and keep its size.
template <class Sample>
dng_pixel_buffer RowOf(std::vector<Sample>& samples, PixelType type) {
  return {dng_rect::OfSize(1, samples.size()), 0, 1, type, PlanarConfiguration::kPlanar, samples.data()};
}

TEST(Nonlinear, TablesHoldTheEncoding) {
  const auto& tables = InitLinearNonlinear16Tables();
  // The curve is steep near black, where level 1 already becomes 9.
  EXPECT_EQ(tables.fLinear16toNonLinear16[1], 9);
  EXPECT_EQ(tables.fLinear16toNonLinear16[32768], 45160);
  EXPECT_EQ(tables.fLinear16toNonLinear16[65535], 65535);
  EXPECT_EQ(tables.fNonLinear16toLinear16[32768], 18308);
  EXPECT_EQ(tables.fNonLinear16toLinear16[65535], 65535);
}

TEST(Nonlinear, IntegerConvertersFollowTheFunction) {
  // Each pair is a black point, first on the linear side and then on the nonlinear one.
  for (const auto& [linear, nonlinear] : {std::pair(0.0, 0.0), {0.1, 0.0}, {0.02, 0.2}}) {
    std::vector<int16_t> samples(65536);
    // Samples are signed with an offset of 32768, so index i holds level i and the results need
    // 32768 added back.
    std::iota(samples.begin(), samples.end(), INT16_MIN);
    std::vector<int16_t> results(65536);
    dng_pixel_buffer src = RowOf(samples, PixelType::kInt16), dst = RowOf(results, PixelType::kInt16);
    const zv_linear_to_nonlinear_function function(linear, nonlinear);

    // The tables that stand in for the converters give their very levels.
    std::array<uint16_t, 65536> table;
    LinearToNonlinear16(src, dst, src.fArea, 0, 1, linear, nonlinear);
    FillLinearToNonlinear16Table(table, linear, nonlinear);
    for (int i = 0; i < 65536; ++i) {
      // Rounding accounts for up to 0.5 of a level; the other 0.1 is for float arithmetic.
      ASSERT_NEAR(results[i] + 32768, function.Evaluate(i / 65535.0) * 65535, 0.6) << i;
      ASSERT_EQ(results[i] + 32768, table[size_t(i)]) << i;
    }
    // The way back takes the two black points in the opposite order. It starts from the full ramp
    // again and not from the results above, so each level is tested as input.
    NonlinearToLinear16(src, dst, src.fArea, 0, 1, nonlinear, linear);
    FillNonlinearToLinear16Table(table, nonlinear, linear);
    for (int i = 0; i < 65536; ++i) {
      ASSERT_NEAR(results[i] + 32768, function.EvaluateInverse(i / 65535.0) * 65535, 0.6) << i;
      ASSERT_EQ(results[i] + 32768, table[size_t(i)]) << i;
    }
  }
}

TEST(Nonlinear, FloatsRoundTripBeyondBlackAndWhite) {
  const std::vector<float> original = {-0.5F, 0, 0.1F, 0.5F, 3};
  std::vector<float> samples = original;
  dng_pixel_buffer buffer = RowOf(samples, PixelType::kFloat);
  LinearToNonlinear32(buffer, buffer, buffer.fArea, 0, 1, 0.1, 0.25);
  // The black point itself, 0.1, must land on the other black point, 0.25.
  EXPECT_NEAR(samples[2], 0.25, 1e-6);
  NonlinearToLinear32(buffer, buffer, buffer.fArea, 0, 1, 0.25, 0.1);
  // Values below black and above 1 must survive, so neither direction may clip.
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(samples[i], original[i], 1e-5);

  // So does the function without parameters, which is the same odd encoding below black.
  const zv_linear_to_nonlinear_function plain;
  EXPECT_EQ(plain.Evaluate(-0.5), -plain.Evaluate(0.5));
  EXPECT_NEAR(plain.EvaluateInverse(plain.Evaluate(-0.5)), -0.5, 1e-6);
}

TEST(Nonlinear, AffineMapsWorkAboutTheBlackPoint) {
  const auto map = zv_nonlinear_curve_params(0.2).MapAffine(2, 0.1F);
  // The map scales the distance from black as a share of the range above it. For 0.4 that share is
  // 0.2 / 0.8 = 0.25, which becomes 0.25 * 2 + 0.1 = 0.6 and so 0.68.
  EXPECT_NEAR(map(0.2F), 0.2 + 0.8 * 0.1, 1e-6);
  EXPECT_NEAR(map(0.4F), 0.2 + 0.8 * 0.6, 1e-6);
}

}  // namespace
