/*
 * Checks the correction of lateral colour fringes: the warp that shifts a plane by amounts
 * measured in tiles, the store that keeps recent warps, the encoding curve and the stage that
 * averages tiles without their clipped pixels. The warp tests use small tables whose shifts can be
 * worked out by hand. The stage's test computes the means again pixel by pixel from the same
 * picture and compares, for float and 16-bit buffers, for one to four planes and on one or eight
 * threads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/host/engine_host.h"
#include "geometry/aberration/auto_ca_encoding.h"
#include "geometry/aberration/auto_ca_warp.h"
#include "geometry/lens/lens_profile_manager.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "stages/noise/rank_filters.h"
#include "support/images.h"
#include "support/stages.h"

namespace {

TEST(AutoLateralCAWarp, ShiftsPositionsBetweenTheTileCentres) {
  // Four quarters of 100 x 100 pixels, whose centres lie at 25 and 75; only horizontal shifts.
  zv_auto_lateral_ca_warp::Measurement measured;
  measured.fRows = measured.fCols = 2;
  measured.fTiles = {{0, 0, 0.5, 0.5}, {0, 0.5, 0.5, 1}, {0.5, 0, 1, 0.5}, {0.5, 0.5, 1, 1}};
  // Shifts are fractions of the picture's side: 0.03 of 100 pixels moves the last quarter by 3
  // pixels.
  measured.fShiftsH[0] = {0, 0.01f, 0.02f, 0.03f};
  measured.fShiftsV[0] = {0, 0, 0, 0};
  // Plane 1 is the reference among three planes, so the shifts above belong to plane 0.
  zv_auto_lateral_ca_warp warp(1, 3, measured);
  zv_host host;
  const dng_rect bounds(0, 0, 100, 100);
  warp.PreparePixelMapping(host, {bounds, bounds, bounds, bounds, bounds, bounds, false});
  // Twice the largest shift of 3 pixels.
  EXPECT_NEAR(warp.ExtraMargin(), 6, 1e-6);

  // Points on the diagonal: between the four centres, on the first and last centres, and at both
  // corners.
  float rows[] = {50, 25, 75, 99, 0}, cols[] = {50, 25, 75, 99, 0};
  const auto map = [&](int32_t plane) { warp.MapPixelCoordinates({{rows, cols}, 5}, {1, 5}, plane); };
  map(1);
  map(-1);
  EXPECT_EQ(cols[0], 50);  // The reference, and one mapping for all planes, stay.
  map(0);
  // Halfway between the four centres the shifts average (0 + 0.01 + 0.02 + 0.03) / 4 = 0.015, or
  // 1.5 pixels.
  EXPECT_FLOAT_EQ(cols[0], 51.5f);
  // On the first centre the shift is that quarter's own, 0; on the last it is 0.03, which takes 75
  // to 78.
  EXPECT_FLOAT_EQ(cols[1], 25);
  EXPECT_FLOAT_EQ(cols[2], 78);
  // The last quarter's 3 pixels would lead to 102, outside the picture.
  EXPECT_FLOAT_EQ(cols[3], 99);  // Held at the right edge.
  EXPECT_FLOAT_EQ(rows[3], 99);
  EXPECT_TRUE(warp.IsSame(*warp.Clone()));
  EXPECT_EQ(warp.WarpPoint({0.3, 0.7}).h, 0.7);
}

TEST(AutoLateralCAWarp, TheManagerKeepsTheWarpsOfTheLatestPictures) {
  if (!zv_lens_profile_manager::IsInitialized()) zv_lens_profile_manager::Initialize();
  zv_lens_profile_manager& manager = zv_lens_profile_manager::Get();
  const auto key = [](uint8_t a, uint8_t b) {
    dng_fingerprint id;
    id.data[0] = a;
    id.data[1] = b;
    id.data[2] = 0x5A;
    return zv_auto_ca_key(id);
  };
  zv_auto_lateral_ca_warp::Measurement measured;
  measured.fRows = measured.fCols = 1;
  measured.fTiles = {{0, 0, 1, 1}};
  // Adds one warp more than the manager keeps, each with its number as its shift, so the first
  // must have gone.
  for (uint32_t i = 0; i <= zv_lens_profile_manager::kAutoCAWarps; ++i) {
    measured.fShiftsH[0] = {float(i)};
    manager.AddAutoCAWarp(key(uint8_t(i), uint8_t(i >> 8)), zv_auto_lateral_ca_warp(1, 3, measured));
  }
  EXPECT_EQ(manager.FindAutoCAWarp(key(0, 0)), nullptr);
  const auto last = manager.FindAutoCAWarp(key(200, 0));
  ASSERT_NE(last, nullptr);
  // The shift tells which warp was returned: the one added under number 200.
  EXPECT_EQ(dynamic_cast<const zv_auto_lateral_ca_warp&>(*last).Measured().fShiftsH[0][0], 200);
}

TEST(AutoLateralCAWarp, EncodesOnItsOwnScale) {
  const auto& encoding = zv_function_log_encode_auto_ca::Get();
  EXPECT_NEAR(encoding.Evaluate(0), 0, 1e-15);
  EXPECT_NEAR(encoding.Evaluate(1), 1, 1e-15);
  EXPECT_NEAR(encoding.Evaluate(0.98), 0.9979182, 1e-6);
  // 1/256 already lands at 0.43, so the curve gives the dark tones a large part of its range.
  EXPECT_NEAR(encoding.Evaluate(0x1p-8), 0.4301629, 1e-6);
  EXPECT_NEAR(encoding.EvaluateInverse(encoding.Evaluate(0.3)), 0.3, 1e-12);
}

/// The tile means of the image's pixels on `threads` threads in small tiles, in floats or in 16 bits, the signed form
/// when `signed16`.
zv_tile_means TileMeansOf(const dng_image& image, const std::vector<dng_rect>& tiles, double clip, BufferType type,
                          bool signed16, uint32_t threads) {
  zv_host host;
  host.SetThreadCount(threads);
  // Blocks of 3 x 5 pixels cut across the tiles, so a tile's sums have to be put together from
  // several blocks.
  const test::ScopedPipeOptions smallTiles({.fBlockSize = {3, 5}});
  zv_stage_non_clip_means means(image.Planes(), tiles, 2, 2, clip, type == BufferType::k32);
  zv_pipe pipe("Test");
  AppendStage_GetImage(pipe, image);
  // A rank of 0 passes the samples, in the signed form.
  if (signed16) AppendStage_Rank(pipe, std::vector<double>(image.Planes(), 0));
  pipe.AppendStage(means);
  pipe.PrepareAndRun(host, image.Bounds(), type);
  return means.GetResults();
}

TEST(AutoLateralCAWarp, TileMeansLeaveOutPixelsWithAnyPlaneClipped) {
  const auto valueAt = [](int32_t row, int32_t col, uint32_t plane) {
    // Gives the eleven levels from 0 to 1 in steps of 0.1, differing between planes so that often
    // just some planes of a pixel are clipped.
    return ((row * 7 + col * 3 + int32_t(plane) * 5) % 11) / 10.0;
  };
  // Tiles of 20, 28, 25 and 35 pixels, which together cover the 9 x 12 picture, so a mix-up of
  // tiles or sizes shows.
  const std::vector<dng_rect> tiles = {dng_rect(0, 0, 4, 5), dng_rect(0, 5, 4, 12), dng_rect(4, 0, 9, 5),
                                       dng_rect(4, 5, 9, 12)};
  struct Run {
    PixelType fPixels;
    BufferType fBuffer;
    bool fSigned;
  };
  for (const auto [pixels, buffer, signed16] :
       {Run{PixelType::kFloat, BufferType::k32, false}, Run{PixelType::kUint16, BufferType::k16, false},
        Run{PixelType::kUint16, BufferType::k16, true}}) {
    // A sample at the clip level counts as clipped: 0.8 is a level of the picture.
    for (const double clip : {0.85, 0.8}) {
      for (const uint32_t planes : {1u, 2u, 3u, 4u}) {
        const auto image = test::ImageOf(dng_rect(0, 0, 9, 12), planes, pixels, valueAt);
        const test::Pixels read(*image);
        // For 0.8 this is 52428, exactly the level that a sample of 0.8 has in 16 bits, so
        // equality is really tried.
        const auto clip16 = int32_t(std::lround(clip * 65535));
        const auto sample = [&](int32_t row, int32_t col, uint32_t p) {
          return buffer == BufferType::k16 ? read.Level16(row, col, p) / 65535.0 : double(read(row, col, p));
        };
        const auto clipped = [&](int32_t row, int32_t col, uint32_t p) {
          return buffer == BufferType::k16 ? read.Level16(row, col, p) >= clip16 : read(row, col, p) >= float(clip);
        };
        const zv_tile_means means = TileMeansOf(*image, tiles, clip, buffer, signed16, 1);
        // Each thread's sums are exact, so any number of threads in any tiling gives the same means.
        const zv_tile_means onThreads = TileMeansOf(*image, tiles, clip, buffer, signed16, 8);
        const std::string run = std::to_string(planes) + " planes, clip " + std::to_string(clip) +
                                (buffer == BufferType::k16 ? signed16 ? ", signed" : ", 16 bits" : ", floats");
        for (size_t t = 0; t < tiles.size(); ++t) {
          std::vector<double> sums(planes);
          int32_t count = 0;
          for (int32_t row = tiles[t].t; row < tiles[t].b; ++row) {
            for (int32_t col = tiles[t].l; col < tiles[t].r; ++col) {
              bool any = false;
              for (uint32_t p = 0; p < planes; ++p) any |= clipped(row, col, p);
              // One clipped plane takes the whole pixel out, so the planes are averaged over the
              // same pixels. With two planes no pixel is expected to count, so fractions and means
              // are 0.
              if (any || planes == 2) continue;
              for (uint32_t p = 0; p < planes; ++p) sums[p] += sample(row, col, p);
              ++count;
            }
          }
          EXPECT_DOUBLE_EQ(means.fFractions[t], double(count) / double(tiles[t].PixelCount())) << run;
          for (uint32_t p = 0; p < planes; ++p) {
            // A tile without a counted pixel gives 0, not the result of a division by zero.
            EXPECT_NEAR(means.fMeans[t][p], count ? sums[p] / count : 0, 1e-9) << run << ", tile " << t;
            // Compared exactly, unlike the line above: the number of threads may not change even
            // the last bit.
            EXPECT_EQ(onThreads.fMeans[t][p], means.fMeans[t][p]) << run << ", tile " << t;
          }
        }
      }
    }
  }
}

}  // namespace
