/*
 * Checks how a camera code and the size of its raw data pick a crop, with no image involved. Each
 * row of the first table must yield a geometry with the given crop kind, crop size and expected
 * width, and each row of the second must yield none.
 */
#include <gtest/gtest.h>

#include "raw/nikon/geometry.h"

namespace {

TEST(NikonGeometry, TheSizeOfTheRawDataChoosesTheCrop) {
  using Kind = NikonCropKind;
  // Width alone can switch the crop: code 268 gives 4288 x 2848 at 4312 columns, but 3216 x 2136
  // at 4311.
  const struct {
    uint32_t code, width, height;
    Kind kind;
    uint32_t cropWidth, cropHeight, expectedWidth;
  } cases[] = {
      {266, 2496, 1648, Kind::kOrigin, 2464, 1632, 2488},  // D2H
      {293, 4864, 2716, Kind::kCentred, 4800, 2704, 0},    // D800, the 1.5 crop at 16:9
      {297, 5520, 5504, Kind::kCentred, 5504, 5504, 0},    // D850, square: not the 5408-wide crop
      {297, 5521, 3600, Kind::kCentred, 5408, 3600, 0},    //
      {297, 4000, 3000, Kind::kCentreCurrent, 0, 0, 0},    //
      {274, 2464, 1640, Kind::kCentred, 2464, 1640, 0},    // D4S small raw
      {274, 2464, 1000, Kind::kCentredInset, 0, 0, 0},     //
      {271, 3600, 2380, Kind::kOrigin, 3552, 2368, 0},     // D3S, 5:4 of the DX crop
      {270, 3600, 2380, Kind::kOrigin, 3552, 2832, 0},     // D3, the same size
      {275, 4800, 2696, Kind::kResample, 0, 0, 0},         // D5
      {273, 5000, 3300, Kind::kOrigin, 4928, 3280, 4942},  // D4
      {268, 4312, 2868, Kind::kOrigin, 4288, 2848, 4312},  // D2X
      {268, 4311, 2868, Kind::kOrigin, 3216, 2136, 3232},  // D2X, its high-speed crop
  };
  for (const auto& c : cases) {
    const auto geometry = FindNikonGeometry(c.code, c.width, c.height);
    ASSERT_TRUE(geometry) << c.code << " " << c.width << "x" << c.height;
    EXPECT_EQ(geometry->fCrop.fKind, c.kind) << c.code << " " << c.width;
    EXPECT_EQ(geometry->fCrop.fWidth, c.cropWidth) << c.code << " " << c.width;
    EXPECT_EQ(geometry->fCrop.fHeight, c.cropHeight) << c.code << " " << c.width;
    EXPECT_EQ(geometry->fExpectedWidth, c.expectedWidth) << c.code << " " << c.width;
  }
}

TEST(NikonGeometry, SizesThatAModelNeverWritesAreRefused) {
  // Two rows fall one line short of a height accepted above: 2715 against 2716 for code 293, and
  // 2695 against 2696 for code 275. A size of 4000 x 3000 is accepted for 297 but not for 293.
  const struct {
    uint32_t code, width, height;
  } cases[] = {{293, 4864, 2715}, {293, 4000, 3000}, {270, 2815, 2000}, {275, 4800, 2695}, {999, 4000, 3000}};
  for (const auto& c : cases) EXPECT_FALSE(FindNikonGeometry(c.code, c.width, c.height)) << c.code << " " << c.width;
}

}  // namespace
