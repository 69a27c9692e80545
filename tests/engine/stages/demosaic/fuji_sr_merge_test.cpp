#include "stages/demosaic/fuji_sr_merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "../../negative/samples.h"
#include "foundation/host/engine_host.h"

namespace {

using test::Samples;

constexpr dng_point kSize(64, 96);

std::unique_ptr<dng_image> Image(dng_host& host, const std::function<double(int32_t, int32_t, uint32_t)>& level) {
  return Samples::MakeImage(host, kSize, 3, PixelType::kUint16, [&](int32_t r, int32_t c, uint32_t p) {
    return std::clamp(std::round(level(r, c, p)), 0.0, 65535.0);
  });
}

TEST(FujiMergeSR, TakesNothingFromRBelowItsBlendAndRWhereSClips) {
  zv_host host;
  constexpr double kX = 0.25;  // k = 64.
  // S across the columns, R a fixed level in each row.
  const auto s = [](int32_t, int32_t c, uint32_t) { return c < 48 ? 1000.0 * c : 49152.0 + 341 * (c - 48); };
  const auto r = [](int32_t row, int32_t, uint32_t) { return row < 32 ? 0.0 : 60000.0; };
  auto sImage = Image(host, s);
  const auto rImage = Image(host, r);
  FujiMergeSR(host, *sImage, *rImage, kX);
  const Samples out(*sImage);
  for (int32_t row : {0, 40}) {
    for (int32_t col = 0; col < kSize.h; ++col) {
      const auto sv = int64_t(std::round(s(row, col, 0)));
      const int64_t sx = (64 * sv + 128) >> 8;
      const auto rv = int64_t(r(row, col, 0));
      int64_t expected = sx;
      if (sv >= 49152 && sx < rv) {
        // E = 128 / x + 0.5 = 512; c = 64 x 49151 >> 8.
        const int64_t g = ((rv - ((64 * 49151) >> 8)) * 512 + 512 * sv - 25165312) >> 8;
        expected = g >= 32768 ? rv : sx + (((rv - sx) * g + 16384) >> 15);
      }
      EXPECT_EQ(out(row, col), expected) << row << ", " << col;
      if (sv < 49152) {
        EXPECT_EQ(out(row, col), sx);
      }
    }
  }
  // Where S is at white, R is taken whole.
  EXPECT_EQ(out(40, kSize.h - 1), 60000);
}

TEST(FujiMergeStage3, OnlyScalesADarkPicture) {
  zv_host host;
  const auto s = [](int32_t r, int32_t c, uint32_t p) { return 100.0 * r + 37 * c + 500 * p; };
  zv_fuji_sr_params params;
  params.fDefaultRatio = 4;
  const auto merged =
      FujiMergeStage3(host, Image(host, s), Image(host, [](int32_t, int32_t, uint32_t) { return 65535.0; }), params);
  EXPECT_EQ(Samples(*merged).LargestDifferenceFrom(
                [&](int32_t r, int32_t c, uint32_t p) { return double((64 * int64_t(s(r, c, p)) + 128) >> 8); }),
            0);
}

TEST(FujiMergeStage3, ExtendsTheSensitiveLatticeWithTheOtherWhereItClips) {
  zv_host host;
  // A scene that reaches 2.5 times the sensitive lattice's white, which is 12 times as sensitive as the other.
  const auto scene = [](int32_t r, int32_t c, uint32_t p) { return (c + 96.0 * r) / (64 * 96) * 2.5 * (1 - 0.1 * p); };
  const auto s = [&](int32_t r, int32_t c, uint32_t p) { return std::min(1.0, scene(r, c, p)) * 65535; };
  const auto r = [&](int32_t row, int32_t c, uint32_t p) { return scene(row, c, p) / 12 * 65535; };
  zv_fuji_sr_params params;
  params.fColorMatrix = dng_matrix_3by3(1, 1, 1);
  const auto merged = FujiMergeStage3(host, Image(host, s), Image(host, r), params);
  // R is normalised to the floor of 0.9, and S is brought to it, clipped or not, but for the 8.8 fixed point of the
  // factor between them.
  const Samples out(*merged);
  EXPECT_LE(out.LargestDifferenceFrom([&](int32_t row, int32_t c, uint32_t p) { return r(row, c, p) / 0.9; }), 150);
}

TEST(FujiMergeStage3Measured, LeavesLatticesOfOneLevelUnmergedAndTakesTheBrighterForS) {
  zv_host host;
  const auto level = [](double gain) {
    return [gain](int32_t r, int32_t c, uint32_t) { return (1000.0 + 300 * r + 200 * c) * gain; };
  };
  bool unmerged = false;
  auto first = Image(host, level(1));
  const Samples before(*first);
  const auto same = FujiMergeStage3Measured(host, std::move(first), Image(host, level(1.04)), false, unmerged);
  EXPECT_TRUE(unmerged);
  EXPECT_EQ(Samples(*same).LargestDifferenceFrom([&](int32_t r, int32_t c, uint32_t p) { return before(r, c, p); }), 0);

  // Given the darker first, the merge is at the darker one's scale all the same.
  const auto merged = FujiMergeStage3Measured(host, Image(host, level(0.4)), Image(host, level(1.6)), true, unmerged);
  EXPECT_FALSE(unmerged);
  const Samples out(*merged);
  EXPECT_LE(out.LargestDifferenceFrom([&](int32_t r, int32_t c, uint32_t p) { return level(0.4)(r, c, p) / 0.9; }),
            0.01 * 65535);
}

}  // namespace
