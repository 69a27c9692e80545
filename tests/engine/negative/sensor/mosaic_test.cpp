/*
 * Exposes a synthetic scene through a colour filter pattern, demosaics it and compares the result
 * with a plain reference calculation. A test sets the pattern first; Develop then samples the
 * scene with it and runs Interpolate, at full size or averaged down by cells. The remaining tests
 * cover pattern setup and the choice of down scale.
 */
#include <gtest/gtest.h>

#include "engine/negative/samples.h"
#include "foundation/host/engine_host.h"
#include "negative/negative.h"
#include "negative/sensor/mosaic_info.h"
#include "support/raises.h"

namespace {

using test::Samples;

class Mosaic : public testing::Test {
 protected:
  dng_mosaic_info& Info() { return fNegative->NeedMosaicInfo(); }

  uint32_t ColorAt(int32_t row, int32_t col) {
    // Row and column must not be negative, as % would then give a negative index.
    return Info().fCFAPattern[row % Info().fCFAPatternSize.v][col % Info().fCFAPatternSize.h];
  }

  std::string Pattern() {
    std::string text;
    for (int32_t row = 0; row < Info().fCFAPatternSize.v; ++row) {
      if (row > 0) text += '/';
      for (int32_t col = 0; col < Info().fCFAPatternSize.h; ++col) text += "RGBC"[ColorAt(row, col)];
    }
    return text;
  }

  /// Exposes the sensor to a scene and demosaics the result.
  Samples Develop(const Samples::Function& scene, PixelType type, dng_point downScale = {1, 1}) {
    const auto src = Samples::MakeImage(fHost, kSize, 2, type, [&](int32_t row, int32_t col, uint32_t plane) {
      // Plane 0 stays at zero and the mosaic goes to plane 1, so reading the wrong source plane
      // would show.
      return plane == 1 ? scene(row, col, ColorAt(row, col)) : 0;
    });
    Info().fSrcSize = kSize;
    const auto dst = fHost.Make_dng_image(dng_rect(Info().DstSize(downScale)), Info().fColorPlanes, type);
    Info().Interpolate(fHost, *fNegative, *src, *dst, downScale, 1);
    return Samples(*dst);
  }

  // Odd sides cut the patterns short at the far edges.
  static constexpr dng_point kSize = {141, 301};
  zv_host fHost;
  std::unique_ptr<dng_negative> fNegative = dng_negative::Make(fHost);
};

TEST_F(Mosaic, PatternsOfTheSetters) {
  const char* kBayer[] = {"GR/BG", "RG/GB", "BG/GR", "GB/RG"};
  const char* kFourColor[] = {"GR/BC", "RG/CB", "BC/GR", "CB/RG"};
  for (uint32_t phase = 0; phase < 4; ++phase) {
    fNegative->SetBayerMosaic(phase);
    EXPECT_EQ(Pattern(), kBayer[phase]);
    EXPECT_TRUE(Info().SetFourColorBayer());
    EXPECT_EQ(Pattern(), kFourColor[phase]);
  }
  // Two bits per site, lowest first: 0xE4 gives 0, 1, 2, 3 (RG/BC) and 0xE1 gives 1, 0, 2, 3
  // (GR/BC). The upper half repeats the lower, so 4 rows describe the pattern.
  fNegative->SetQuadMosaic(0xE1E4E1E4);
  EXPECT_EQ(Pattern(), "RG/BC/GR/BC");
  fNegative->SetFujiMosaic(1);
  EXPECT_EQ(Pattern(), "BGRG/RGBG");
  fNegative->SetFujiMosaic6x6(7);
  EXPECT_EQ(Pattern().substr(0, 13), "GRBGBR/BGGRGG");
  EXPECT_FALSE(Info().SetFourColorBayer());
  EXPECT_RAISES(kErrorProgram, fNegative->SetFujiMosaic6x6(36));
}

TEST_F(Mosaic, BayerIsTheMeanOfTheNearestSitesOnAnyThread) {
  fNegative->SetBayerMosaic(1);
  const Samples::Function scene = test::NoiseBelow(65536);
  const auto expected = [&](int32_t row, int32_t col, uint32_t plane) {
    if (ColorAt(row, col) == plane) return scene(row, col, plane);
    double sum = 0;
    int count = 0;
    for (int32_t i = 0; i < 9; ++i) {
      const dng_point site(row + i / 3 - 1, col + i % 3 - 1);
      // In this 3 by 3 block a red site asked for blue finds four diagonal neighbours, and a green
      // site finds two. Pixels on the border lack some of these, hence the margin of 1.
      if (ColorAt(site.v, site.h) != plane) continue;
      sum += scene(site.v, site.h, plane);
      ++count;
    }
    return std::floor(sum / count + 0.5);
  };
  EXPECT_EQ(Develop(scene, PixelType::kUint16).LargestDifferenceFrom(expected, 1), 0);
}

TEST_F(Mosaic, EveryLayoutKeepsAFlatColourToItsEdges) {
  const auto flat = [](int32_t, int32_t, uint32_t plane) { return 1000.0 + 20000 * plane; };
  const std::function<void()> kPatterns[] = {
      [&] { fNegative->SetBayerMosaic(2); },
      [&] { fNegative->SetFujiMosaic(0); },
      [&] { fNegative->SetFujiMosaic6x6(0); },
      [&] { fNegative->SetQuadMosaic(0x1E4B4E1B); },
  };
  fNegative->SetColorKeys(0, 1, 2, 3);
  for (const auto& setPattern : kPatterns) {
    for (uint32_t layout = 1; layout <= 9; ++layout) {
      // Set again ahead of each layout, so that the setter can't undo the assignment after it.
      setPattern();
      Info().fCFALayout = layout;
      EXPECT_EQ(Develop(flat, PixelType::kUint16).LargestDifferenceFrom(flat), 0) << Pattern() << " layout " << layout;
    }
  }
}

TEST_F(Mosaic, ASparseColourFollowsARamp) {
  Info().fCFAPatternSize = {3, 4};
  Info().fCFAPattern = {{{0, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 2, 1}}};
  Info().fColorPlanes = 3;
  const auto ramp = [](int32_t row, int32_t col, uint32_t plane) { return row + 2.0 * col + 100 * plane; };
  // Red and blue each occur once in 12 sites. Linear interpolation of a ramp gives the ramp
  // itself, except near edges, where sites on one side are missing; hence the margin of 4.
  EXPECT_LT(Develop(ramp, PixelType::kFloat).LargestDifferenceFrom(ramp, 4), 0.05);
}

TEST_F(Mosaic, FastInterpolationAveragesEachColourOverItsCell) {
  const Samples::Function scene = test::NoiseBelow(65536);
  fNegative->SetFujiMosaic6x6(8);
  // A 4 by 7 cell doesn't divide the 6 by 6 pattern, so the number of sites per colour changes
  // from cell to cell.
  for (const dng_point cell : {dng_point(3, 3), dng_point(4, 7)}) {
    const auto expected = [&](int32_t row, int32_t col, uint32_t plane) {
      uint32_t sum = 0;
      uint32_t count = 0;
      for (int32_t i = 0; i < cell.v * cell.h; ++i) {
        const dng_point site(row * cell.v + i / cell.h, col * cell.h + i % cell.h);
        if (ColorAt(site.v, site.h) != plane) continue;
        sum += static_cast<uint32_t>(scene(site.v, site.h, plane));
        ++count;
      }
      return (sum + count / 2) / count;
    };
    EXPECT_EQ(Develop(scene, PixelType::kUint16, cell).LargestDifferenceFrom(expected), 0);
  }
}

TEST_F(Mosaic, TheDownScaleComesNearestToThePreferredSize) {
  fNegative->SetBayerMosaic(1);
  Info().fCroppedSize = {3000, 4000};
  EXPECT_EQ(Info().DownScale(0, 1000, 1), dng_point(4, 4));
  EXPECT_EQ(Info().DownScale(0, 1000, 0.5), dng_point(2, 2));
  // A scale of 4 would give 1000, under the minimum of 1100, so 3 is used.
  EXPECT_EQ(Info().DownScale(1100, 1000, 1), dng_point(3, 3));
  EXPECT_EQ(Info().DownScale(0, 4000, 1), dng_point(1, 1));
  // Scales 1 and 2 give 4000 and 2000, both 1000 away from 3000; the tie goes to the coarser.
  EXPECT_EQ(Info().DownScale(0, 3000, 1), dng_point(2, 2));
  EXPECT_EQ(Info().DownScale(0, 1, 1), dng_point(64, 64));
  Info().fAspectRatio = 2;
  EXPECT_EQ(Info().DownScale(0, 1000, 1), dng_point(8, 4));

  fNegative->SetFujiMosaic6x6(0);
  // The pattern has eight red sites but nine cells of 2 by 2, so at least one cell would have no
  // red to average.
  EXPECT_FALSE(Info().IsSafeDownScale({2, 2}));
  EXPECT_TRUE(Info().IsSafeDownScale({3, 3}));
}

}  // namespace
