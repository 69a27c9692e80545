/*
 * Builds the reduced previews of small synthetic negatives and checks their sizes and samples.
 * Each preview fits its long side to a requested length, and a smaller one is made from the one
 * before it, which the second test proves by repeating the same chain of resamplings by hand.
 */
#include "render/operations/raw_previews.h"

#include <gtest/gtest.h>

#include "foundation/host/engine_host.h"
#include "negative/writer/preview.h"
#include "render/resample/resize.h"
#include "support/images.h"
#include "support/test_negative.h"

namespace test {
namespace {

TEST(RawPreviews, ShrinkStepByStepWithTheirTransparency) {
  zv_host host;
  const auto grey = [](int32_t, int32_t) { return std::array{0.25f, 0.25f, 0.25f}; };
  const auto sizesOf = [&](const zv_negative& negative, std::vector<uint32_t> longSides) {
    dng_preview_list previews;
    BuildRawPreviews(host, negative, previews, longSides);
    std::vector<dng_point> sizes;
    for (uint32_t i = 0; i < previews.Count(); ++i) sizes.push_back(previews.Preview(i).fImage->Size());
    return sizes;
  };
  using Sizes = std::vector<dng_point>;

  const auto portrait = MakeTestNegative({400, 300}, grey, {.fSceneReferred = true});
  // The list gives long sides, and the short ones follow from the picture's shape: 300 * 200 / 400
  // = 150 and 300 * 128 / 400 = 96.
  EXPECT_EQ(sizesOf(*portrait, {200, 128}), (Sizes{{200, 150}, {128, 96}}));
  // These give way to the usual sizes, of which the picture is too small for the second.
  for (const std::vector<uint32_t>& unusable : {std::vector<uint32_t>{}, {200, 200}, {100}, {8193}}) {
    EXPECT_EQ(sizesOf(*portrait, unusable), (Sizes{{400, 300}, {256, 192}}));
  }

  const auto landscape = MakeTestNegative({150, 200}, grey, {.fPixelType = PixelType::kFloat});
  landscape->SetTransparencyMask(ImageOf({0, 0, 150, 200}, 1, PixelType::kUint16, Flat({0.5})));
  // One requested side gives two entries of the same size, for the picture and for its
  // transparency mask.
  EXPECT_EQ(sizesOf(*landscape, {128}), (Sizes{{96, 128}, {96, 128}}));
}

// A smaller preview is resampled from the one before as the host resamples, with the filter alone: a box mean first
// would soften it.
TEST(RawPreviews, ResampleWithTheFilterAlone) {
  zv_host host;
  const auto noise = [](int32_t row, int32_t col) {
    return std::array{float(Noise(row, col, 0)), float(Noise(row, col, 1)), float(Noise(row, col, 2))};
  };
  const auto negative = MakeTestNegative({400, 800}, noise, {.fPixelType = PixelType::kFloat});
  dng_preview_list previews;
  BuildRawPreviews(host, *negative, previews, std::vector<uint32_t>{512, 128});
  // The count and the sizes are asserted, not just expected, since the images are then read by
  // index and compared pixel by pixel.
  ASSERT_EQ(previews.Count(), 2u);
  const dng_image& first = *previews.Preview(0).fImage;
  const dng_image& second = *previews.Preview(1).fImage;
  ASSERT_EQ(first.Size(), dng_point(256, 512));
  ASSERT_EQ(second.Size(), dng_point(64, 128));
  auto between = host.Make_dng_image(first.Bounds(), 3, PixelType::kFloat);
  auto expected = host.Make_dng_image(second.Bounds(), 3, PixelType::kFloat);
  // The two steps shrink to 0.64 and then to a quarter; going straight from the negative to the
  // small size would give other samples.
  ResampleImage(host, *negative->LevelImage(0), *between);
  ResampleImage(host, *between, *expected);
  // Float previews are stored with white at 32768.
  const Pixels resampled(*expected);
  EXPECT_LT(MaxDifference(Pixels(second),
                          [&](int32_t row, int32_t col, uint32_t plane) { return 32768 * resampled(row, col, plane); }),
            1e-2);
}

}  // namespace
}  // namespace test
