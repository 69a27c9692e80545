/*
 * Checks histogram counting, the fixed dither table and float depth reduction against results
 * worked out in advance.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <array>

#include "foundation/host/host.h"
#include "foundation/image/dither.h"
#include "foundation/image/float_depth.h"
#include "foundation/image/histogram.h"
#include "foundation/image/simple_image.h"

namespace {

using testing::ElementsAre;

TEST(Histogram, CountsOnePlaneOfTheAreaAndSkipsLargeValues) {
  dng_simple_image image(dng_rect(0, 0, 4, 6), 2, PixelType::kUint16);
  image.SetConstant(0, image.Bounds());
  image.Buffer().SetConstant({0, 0, 2, 6}, 1, 1, 2);
  image.Buffer().SetConstant({0, 0, 4, 1}, 1, 1, 3);

  std::array<uint32_t, 3> counts = {9, 9, 9};
  // The area clips to rows 1 to 3 and columns 0 to 3. Column 0 holds 3, too large for three bins,
  // which leaves six zeros and three twos. The starting nines must be overwritten, not added to.
  HistogramArea(image, {1, -5, 50, 4}, 1, counts);
  EXPECT_THAT(counts, ElementsAre(6, 0, 3));
}

TEST(Dither, IsTheSameNoiseEverywhere) {
  const auto noise = dng_dither::GetTable();
  EXPECT_THAT(std::vector(noise.begin(), noise.begin() + 4), ElementsAre(0x41A7, 0x3AF1, 0xACD9, 0x0C2A));
  EXPECT_GE(std::ranges::min(noise), 255);
}

TEST(FloatDepth, ScalesThenReducesEvenInPlace) {
  dng_host host;
  for (const auto& [depth, expected] : {std::pair(16, 65'504.0F), {24, 70'000.0F}, {32, 70'000.5F}}) {
    dng_simple_image image(dng_rect(0, 0, 300, 5), 2, PixelType::kFloat);
    image.Buffer().SetConstantFloat(image.Bounds(), 0, 2, 35'000.25F);
    // Scaling comes first: 35000.25 * 2 = 70000.5, which is held at 65504 in 16 bits and loses its
    // half in 24.
    LimitFloatBitDepth(host, image, image, depth, 2);
    EXPECT_EQ(*image.Buffer().Pixel<float>(0, 0, 0), expected);
    EXPECT_EQ(*image.Buffer().Pixel<float>(299, 4, 1), expected);
  }
}

}  // namespace
