/*
 * Pins down the plain versions of the pixel kernels with inputs small enough to work out by hand.
 * Each test calls an entry of the gReferenceKernels table on a few samples, often in place, and
 * checks the results, including clipping at the ends of the range. Samples placed between the
 * processed ones show whether a kernel keeps to its area and its steps.
 */
#include "foundation/routines/reference_kernels.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "foundation/color/gamma.h"
#include "foundation/math/matrix.h"
#include "foundation/math/table_1d.h"

namespace {

using testing::ElementsAre;
using testing::FloatNear;

auto Near(float value) { return FloatNear(value, 1e-4F); }

TEST(ReferenceKernels, CameraChannelsAreClippedBeforeTheMatrix) {
  std::vector<float> r(100, 0.9F), g(100, 0.5F), b(100, 0.25F);
  // Red is first clipped from 0.9 to 0.6. The rows then give 0.5 + 0.25 = 0.75, 0.6, and 0.25 -
  // 0.6, which is clipped to 0.
  gReferenceKernels.CameraThreeToRGB({r.data(), g.data(), b.data()}, {r.data(), g.data(), b.data()}, 100,
                                     dng_vector_3(0.6, 1, 1), dng_matrix_3by3(0, 1, 1, 1, 0, 0, -1, 0, 1));
  EXPECT_THAT((std::array{r[99], g[99], b[99]}), ElementsAre(Near(0.75F), Near(0.6F), 0));
}

TEST(ReferenceKernels, ToneCurveKeepsTheMiddleChannelInProportion) {
  const dng_1d_function& curve = dng_function_GammaEncode_sRGB::Get();
  const auto low = static_cast<float>(curve.Evaluate(0.1)), high = static_cast<float>(curve.Evaluate(0.5));
  // 0.2 lies a quarter of the way from 0.1 to 0.5. The curve is applied to the largest and
  // smallest channels, and the middle one keeps that quarter between their results.
  const float middle = low + (high - low) / 4;
  float r[] = {0.5F, 0.2F, 0.1F, 0.5F}, g[] = {0.2F, 0.1F, 0.1F, 0.1F}, b[] = {0.1F, 0.5F, 0.1F, 0.5F};
  gReferenceKernels.ToneCurveRGB({r, g, b}, {r, g, b}, 4, dng_1d_table(curve));
  EXPECT_THAT(r, ElementsAre(Near(high), Near(middle), Near(low), Near(high)));
  EXPECT_THAT(g, ElementsAre(Near(middle), Near(low), Near(low), Near(low)));
  EXPECT_THAT(b, ElementsAre(Near(low), Near(high), Near(low), Near(high)));
}

TEST(ReferenceKernels, InterpolationCyclesThroughItsPhases) {
  const uint16_t src[] = {10, 21, 65535, 65535}, whole[] = {256}, halves[] = {128, 128};
  const int32_t offsets[] = {0, 1};
  const InterpolationTaps<uint16_t> phases[] = {{2, offsets, halves}, {1, offsets, whole}};
  std::array<uint16_t, 6> dst;
  // The row starts at phase 1 and moves along the source once in two outputs. So 10 is copied
  // whole, then (10 + 21) / 2 = 15.5 rounds up to 16, then 21 is copied.
  gReferenceKernels.InterpolateRow16(src, dst, std::span(phases), 1, 1);
  EXPECT_THAT(dst, ElementsAre(10, 16, 21, 32778, 65535, 65535));
}

TEST(ReferenceKernels, RadialMaskIndexesBySquaredRadius) {
  // Each entry holds its own index, so the mask shows which entry was looked up. With 4 bits the
  // indices run from 0 to 16 inclusive, hence 17 entries.
  std::vector<uint16_t> table(17);
  std::iota(table.begin(), table.end(), 0);
  constexpr int64_t kQuarter = int64_t{1} << 30;
  uint16_t mask[12];
  // A unit is 2^32, so the first row runs from -0.25 to 1, and 16 * 0.25^2 = 1 comes first. The
  // second row adds 16 * 0.5^2 = 4; its last sum, 20, is held at 16.
  gReferenceKernels.RadialMask16({mask, 6}, {2, 6}, {.offsetH = -kQuarter, .stepV = 2 * kQuarter, .stepH = kQuarter}, 4,
                                 table.data());
  EXPECT_THAT(mask, ElementsAre(1, 0, 1, 4, 9, 16, 5, 4, 5, 8, 13, 16));
}

TEST(ReferenceKernels, MasksScaleAboutBlackAndClipAtWhite) {
  const uint16_t mask[] = {256, 512, 65535};
  int16_t integers[] = {1234, -32768 + 100, 32767};
  // With a shift of 8 a mask value of 256 leaves a sample as it is and 512 doubles its distance
  // from black, which is -32768 here.
  gReferenceKernels.ApplyMask16({integers}, {mask}, {1, 3}, 1, 8);
  EXPECT_THAT(integers, ElementsAre(1234, -32768 + 200, 32767));

  float floats[] = {0.7F, 0.3F, 0.5F};
  // Black is 13107 / 65535 = 0.2, so 0.3 becomes 0.2 + 2 * 0.1 = 0.4.
  gReferenceKernels.ApplyMask32({floats}, {mask}, {1, 3}, 1, 8, 13107);
  EXPECT_THAT(floats, ElementsAre(Near(0.7F), Near(0.4F), Near(1)));
}

TEST(ReferenceKernels, PolynomialIsOddAboutItsConstantAndKeepsToItsPitch) {
  const std::vector<float> coefficients = {0.1F, 1, 2};
  float samples[] = {0.25F, 7, -0.25F, 7, 7, 7, 0.9F, 7, 0};
  // The square term takes the sign of its sample: 0.1 + 0.25 + 0.125 = 0.475, but 0.1 - 0.25 -
  // 0.125 = -0.275. The top is clipped to 1, while negative results are kept. The sevens lie
  // between the steps and must not change.
  gReferenceKernels.PolynomialArea32({samples, 3}, {3, 3}, {2, 2}, coefficients, 0);
  EXPECT_THAT(samples, ElementsAre(Near(0.475F), 7, Near(-0.275F), 7, 7, 7, 1, 7, Near(0.1F)));

  // What is not a number maps to the top of the range.
  float unknown = std::numeric_limits<float>::quiet_NaN();
  gReferenceKernels.PolynomialArea32({&unknown, 1}, {1, 1}, {1, 1}, coefficients, 0);
  EXPECT_EQ(unknown, 1);
}

TEST(ReferenceKernels, RemapsAndComparesOnlyTheArea) {
  std::vector<uint16_t> table(65536);
  std::iota(table.begin(), table.end(), 10);
  uint16_t samples[] = {1, 2, 3, 4, 5, 6};
  // Negative steps walk back from the last sample through indices 5, 3, 2 and 0, so indices 1 and
  // 4 keep their values.
  gReferenceKernels.RemapArea16({samples + 5, {-3, -2, 1}}, {2, 2, 1}, table.data());
  EXPECT_THAT(samples, ElementsAre(11, 2, 13, 14, 5, 16));

  const uint16_t corners[] = {11, 13, 14, 16};
  // The two sides have their own steps: 3 and 2 pick 11, 13, 14 and 16 from the samples. A column
  // step of 1 meets the untouched 2 instead, and the areas differ.
  EXPECT_TRUE(gReferenceKernels.SameArea16({samples, {3, 2, 1}}, {corners, {2, 1, 1}}, {2, 2, 1}));
  EXPECT_FALSE(gReferenceKernels.SameArea16({samples, {3, 1, 1}}, {corners, {2, 1, 1}}, {2, 2, 1}));
}

}  // namespace
