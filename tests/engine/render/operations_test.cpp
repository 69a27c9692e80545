/*
 * Checks operations on whole images: statistics, table mapping, defringing and the removal of a
 * matte. Each test makes an image from a formula, so that the right answer can be worked out by
 * hand, and several use areas or origins away from zero to catch mistaken offsets.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <numeric>

#include "foundation/host/engine_host.h"
#include "render/operations/defringe.h"
#include "render/operations/mapping.h"
#include "render/operations/statistics.h"
#include "render/operations/transparency.h"
#include "support/images.h"

namespace {

using namespace test;
using enum PixelType;
using testing::ElementsAre;

std::unique_ptr<dng_image> LevelsOf(const dng_rect& bounds, std::function<int(int, int)> level) {
  return ImageOf(bounds, 1, kUint16, [&](int row, int col, uint32_t) { return level(row, col) / 65535.0; });
}

TEST(Statistics, FindExtremesAndMeansOnManyThreads) {
  zv_host host;
  const dng_rect bounds(0, 0, 400, 500);
  // One pixel holds 0 in plane 0 and 1 in plane 1, and all others hold 0.2, which is level 51 in 8
  // bits and 13107 in 16.
  const auto scene = [](int row, int col, uint32_t plane) { return row == 333 && col == 444 ? plane * 1.0 : 0.2; };
  const auto bytes = ImageOf(bounds, 2, kUint8, scene);
  EXPECT_EQ(FindMaxValue(host, *bytes, bounds.Padded(9), 0, 2), 255u);
  EXPECT_EQ(FindMaxValue(host, *bytes, bounds, 0, 1), 51u);
  EXPECT_EQ(FindMaxValue(host, *ImageOf(bounds, 2, kUint16, scene), {0, 0, 333, 500}, 1, 1), 13107u);

  const auto floats = CloneImage32(host, *bytes);
  // The area has two pixels, 0.2 and 1, so the mean is 0.6.
  EXPECT_NEAR(ImagePlaneMean(host, *floats, {333, 443, 334, 445}, 1), 0.6, 1e-6);
  // The NaN must be passed over: the minimum of 0 and the maxima below come from the other pixels.
  floats->SetConstant(std::bit_cast<uint32_t>(NAN), {0, 0, 1, 1});
  const auto ranges = GetMinMax32(host, *floats);
  EXPECT_EQ(ranges[0].fMin, 0);
  EXPECT_FLOAT_EQ(ranges[0].fMax, 0.2f);
  EXPECT_EQ(MaxValueReal32(host, *floats), 1);
}

TEST(Statistics, EstimateTheWhiteLevel) {
  struct Case {
    int at4095, at4094;
    uint32_t drop, expected;
  };
  zv_host host;
  for (const Case& each : {Case{40, 20, 100, 4094},
                           {60, 0, 100, 4095},
                           {1, 0, 0, 4095},
                           {1, 0, 100, 3995},
                           {1, 0, 999, 3800},
                           {0, 0, 100, 3800}}) {
    // A share of 0.005 of the 10000 pixels is 50. 40 pixels at 4095 are too few, but 60 down to
    // 4094 are enough. With a single pixel the answer is its level less the drop, 4095 - 100 =
    // 3995, and never below 3800. The pixels at 5000 lie above the range and must not count.
    const auto image = LevelsOf({0, 0, 100, 100}, [&](int row, int col) {
      return row > 0 ? 3700 : col < each.at4095 ? 4095 : col < each.at4095 + each.at4094 ? 4094 : 5000;
    });
    EXPECT_EQ(EstimateWhiteLevel(host, *image, image->Bounds(), {3800, 4095, 0.005, each.drop}), each.expected);
  }
}

TEST(Statistics, MeansByPhaseAndByRow) {
  zv_host host;
  const auto mosaic = LevelsOf({0, 0, 8, 8}, [](int row, int col) { return 100 + 20 * (row % 2) + 2 * (col % 2); });
  // Phases follow the image's own rows and columns, not the corner of the area, so an odd corner
  // gives the same order. A phase without pixels gives 0, as the even rows do in the next check.
  EXPECT_THAT(BayerPhaseMeans(host, *mosaic, {1, 1, 6, 6}), ElementsAre(100, 102, 120, 122));
  EXPECT_THAT(BayerPhaseMeans(host, *mosaic, {1, 0, 2, 2}), ElementsAre(0, 0, 120, 122));
  EXPECT_THAT(RowMeans(host, *mosaic, {3, 0, 5, 8}), ElementsAre(121, 101));

  const auto hot = LevelsOf({0, 0, 2, 4}, [](int row, int col) { return row == 1 && col == 3 ? 60000 : 100; });
  // The hot pixel counts as 108, 8 above its neighbours, so its row has a mean of 408 / 4 = 102.
  // At a strength of 0.5 both rows move halfway to 101, the mean of the two.
  EXPECT_THAT(ClippedRowMeans(host, *hot, hot->Bounds(), 4095, 8, 1.0), ElementsAre(100, 102));
  EXPECT_THAT(ClippedRowMeans(host, *hot, hot->Bounds(), 4095, 8, 0.5), ElementsAre(100.5, 101.5));
}

TEST(Mapping, ChangesOnlyTheAreaAndPlanesAskedFor) {
  zv_host host;
  const dng_rect area(5, 5, 280, 390);
  const auto image = ImageOf({0, 0, 300, 400}, 2, kUint16, Noise);
  std::array<uint16_t, 65536> inverse{};
  // Filled from the back, the table maps 0 to 65535 and 65535 to 0.
  std::iota(inverse.rbegin(), inverse.rend(), 0);
  MapArea16(host, *image, area, inverse, 1, 1);
  const auto expected = [&](int row, int col, uint32_t plane) {
    return plane == 1 && area.Contains(dng_point(row, col)) ? 1 - Noise(row, col, 1) : Noise(row, col, plane);
  };
  EXPECT_LT(MaxDifference(Pixels(*image), expected), 1e-6);
}

TEST(Defringe, TakesTheColourOfANearestSolidPixelOnManyThreads) {
  zv_host host;
  const dng_rect bounds(3, 4, 603, 504);
  const dng_point solids[] = {{10, 10}, {590, 40}, {300, 480}};
  const auto distance = [&](int row, int col, int solid) {
    return std::abs(row - solids[solid].v) + std::abs(col - solids[solid].h);
  };
  const auto label = [&](int row, int col, uint32_t) {
    // The solid pixels get labels 1 to 3. For any other pixel the search ends at index 3, and (3 +
    // 1) % 4 gives 0, which marks it as empty.
    return (std::find(solids, solids + 3, dng_point(row, col)) - solids + 1) % 4 / 255.0;
  };
  const auto image = ImageOf(bounds, 1, kUint8, label);
  DefringeImage(host, *image, *image, *ImageOf(bounds, 1, kUint8, label));

  const Pixels filled(*image);
  // How much farther the chosen solid pixel is than the nearest one. Ties give 0 whichever is
  // taken, and a pixel left unfilled gives 1, so it fails the check.
  const auto detour = [&](int row, int col, uint32_t) {
    const int taken = filled.Level8(row, col) - 1;
    return taken < 0 ? 1
                     : distance(row, col, taken) -
                           std::min({distance(row, col, 0), distance(row, col, 1), distance(row, col, 2)});
  };
  EXPECT_EQ(MaxDifference(Pixels(bounds, 1, detour), Flat({0})), 0);
}

TEST(Transparency, RecoversColoursFromTheirComposite) {
  // A solid pixel of 0.8, then pixels of 0.2 that are ever more transparent. 256 levels is the least trusted alpha.
  const double alphas[] = {1, 0, 64 / 65535.0, 256 / 65535.0, 0.5};
  struct Case {
    PixelType type;
    Matte matte;
    std::vector<double> expected;
  };
  // At 16 bits an alpha of 64 levels earns 64 / 256 = 0.25 of the trust, and the solid neighbour's
  // 0.8 supplies the rest: 0.65. Float samples recover 0.2 even there, and only an alpha of 0
  // takes the neighbour's colour.
  const Case cases[] = {{kUint16, Matte::kBlack, {0.8, 0.8, 0.25 * 0.2 + 0.75 * 0.8, 0.2, 0.2}},
                        {kUint16, Matte::kWhite, {0.8, 0.8, 0.25 * 0.2 + 0.75 * 0.8, 0.2, 0.2}},
                        {kFloat, Matte::kBlack, {0.8, 0.8, 0.2, 0.2, 0.2}}};
  zv_host host;
  for (const Case& each : cases) {
    const double matte = each.matte == Matte::kWhite ? 1 : 0;
    auto image = ImageOf({0, 0, 1, 5}, 4, each.type, [&](int, int col, uint32_t plane) {
      return plane == 3 ? alphas[col] : matte + ((col == 0 ? 0.8 : 0.2) - matte) * alphas[col];
    });
    const auto alpha = DeMultiplyTransparency(host, image, 16, each.matte);
    EXPECT_EQ(image->Planes(), 3u);
    EXPECT_LT(MaxDifference(Pixels(*alpha), [&](int, int col, uint32_t) { return alphas[col]; }), 1e-5);
    // The tolerance leaves room for rounding: at 256 levels of alpha on black, 0.2 is stored as 51
    // instead of 51.2 and comes back as 0.1992.
    EXPECT_LT(MaxDifference(Pixels(*image), [&](int, int col, uint32_t) { return each.expected[col]; }), 0.003);
  }
}

}  // namespace
