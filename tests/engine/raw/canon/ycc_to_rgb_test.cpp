#include "raw/canon/ycc_to_rgb.h"

#include <gtest/gtest.h>

#include <array>

#include "foundation/host/engine_host.h"
#include "support/images.h"

namespace {

using YCC = std::array<uint16_t, 3>;

/// A picture whose samples the function gives, converted.
test::Pixels Convert(dng_point size, CanonYCCMode mode, bool blend, auto sample) {
  zv_host host;
  std::unique_ptr<dng_image> image = host.Make_dng_image(dng_rect::OfSize(size.v, size.h), 3, PixelType::kUint16);
  for (int32_t row = 0; row < size.v; ++row) {
    for (int32_t col = 0; col < size.h; ++col) {
      YCC ycc = sample(row, col);
      dng_pixel_buffer one(dng_rect(row, col, row + 1, col + 1), 0, 3, PixelType::kUint16,
                           PlanarConfiguration::kInterleaved, ycc.data());
      image->Put(one);
    }
  }
  CanonYCCtoRGB(host, image, mode, blend);
  EXPECT_EQ(image->Planes(), 3u);
  return test::Pixels(*image);
}

std::array<int32_t, 3> RGBAt(const test::Pixels& pixels, int32_t row, int32_t col) {
  return {pixels.Level16(row, col, 0), pixels.Level16(row, col, 1), pixels.Level16(row, col, 2)};
}

TEST(CanonYCCtoRGB, GreyStaysGreyInEveryMode) {
  struct Case {
    CanonYCCMode fMode;
    YCC fYCC;
    int32_t fGrey;
  };
  for (const Case& c :
       {Case{CanonYCCMode::kPlain, {8000, 16384, 16384}, 8000},
        Case{CanonYCCMode::kOffset512, {8000, 16384, 16384}, 7488},
        Case{CanonYCCMode::kBias16, {8000, 16380, 16380}, 8000}, Case{CanonYCCMode::kBias8, {8000, 16382, 16382}, 8000},
        Case{CanonYCCMode::kBias4, {8000, 16383, 16383}, 8000}}) {
    const auto pixels = Convert({2, 4}, c.fMode, false, [&](int32_t, int32_t) { return c.fYCC; });
    for (const int32_t col : {0, 1, 3}) {
      EXPECT_EQ(RGBAt(pixels, 1, col), (std::array{c.fGrey, c.fGrey, c.fGrey})) << static_cast<int32_t>(c.fMode);
    }
  }
}

TEST(CanonYCCtoRGB, PinsResultsTo14Bits) {
  // Red is Y + Cr - 16384 and blue Y + Cb - 16384: -5 and 17000.
  const auto pixels =
      Convert({1, 2}, CanonYCCMode::kPlain, false, [](int32_t, int32_t) { return YCC{1000, 32384, 15379}; });
  EXPECT_EQ(pixels.Level16(0, 0, 0), 0);
  EXPECT_EQ(pixels.Level16(0, 0, 2), 16383);
}

TEST(CanonYCCtoRGB, OddColumnsAndBlendedRowsTakeMeansOfTheirNeighbours) {
  // Chroma that grows by 10 a column and by 3 a row; in the plain mode blue is Y + Cb - 16384.
  const auto cb = [](int32_t row, int32_t col) { return static_cast<uint16_t>(16384 + 10 * col + 3 * row); };
  const auto sample = [&](int32_t row, int32_t col) {
    // As the decoder leaves them: an odd column holds the chroma of the even one before it.
    return YCC{5000, cb(row, col - col % 2), 16384};
  };
  const auto plain = Convert({4, 6}, CanonYCCMode::kPlain, false, sample);
  EXPECT_EQ(plain.Level16(1, 2, 2), 5000 + 20 + 3);
  EXPECT_EQ(plain.Level16(1, 3, 2), 5000 + 30 + 3);  // (20 + 40) / 2

  const auto blended = Convert({4, 6}, CanonYCCMode::kPlain, true, sample);
  // Row 2 averages rows 1 and 2, rounding up; row 3 is left alone.
  EXPECT_EQ(blended.Level16(2, 2, 2), 5000 + 20 + (3 + 6 + 1) / 2);
  EXPECT_EQ(blended.Level16(3, 2, 2), 5000 + 20 + 9);
  EXPECT_EQ(blended.Level16(0, 4, 2), 5000 + 40);
}

}  // namespace
