/*
 * Builds a picture whose haze follows a formula and holds the dehazing code to it: the model's
 * airlight and transmission, the guided filter against a slow direct calculation, and whole
 * renders judged by their mean smallest channel. The scene functions supply both the input and the
 * expected figures. The tiling case changes shared scratch settings, so it has to put them back
 * after each render.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/scratch/scratch.h"
#include "stages/tone/dehaze/guided_filter.h"
#include "stages/tone/dehaze/haze_model.h"
#include "support/files.h"
#include "support/renders.h"

namespace {

using test::Pixels;

constexpr std::array kAirlight{0.7, 0.75, 0.8};
constexpr dng_rect kBounds(0, 0, 240, 320);

/// Sky above, and below it a speckled ground that lies deeper in the haze toward the horizon.
double Transmission(int32_t row) { return row < 40 ? 0 : 0.3 + 0.6 * (row - 40) / 200; }
// Exactly one of the three planes is 0 at each pixel, because each plane shifts the remainder by
// one. Without haze the smallest channel of the ground is therefore 0, and what the hazy picture
// holds there comes from the airlight alone.
double Ground(int32_t row, int32_t col, uint32_t plane) { return (row + col + plane) % 3 ? 0.3 : 0; }
double Hazy(int32_t row, int32_t col, uint32_t plane) {
  // At row 140 the transmission is 0.6, so plane 0 holds 0.7 * 0.4 = 0.28 where the ground is
  // black. In the sky it is 0, which leaves the bare airlight.
  return Lerp(kAirlight[plane], Ground(row, col, plane), Transmission(row));
}

TEST(Dehaze, RecoversTheAirlightAndTheTransmission) {
  zv_host host;
  const zv_haze_model model = ComputeDehazeModel(host, *test::ImageOf(kBounds, 3, PixelType::kUint16, Hazy));
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(model.fAirlight[k], kAirlight[k], 0.005);
  const Pixels transmission(*model.fTransmission);
  // The true values at these rows are 0.48, 0.63 and 0.78. They lie well below row 40, where the
  // transmission jumps.
  for (const int32_t row : {100, 150, 200}) EXPECT_NEAR(transmission(row, 160), Transmission(row), 0.06);
}

TEST(Dehaze, TheGuidedFilterMatchesItsDefinition) {
  // The window is 13 samples wide and the picture only 9, so every window runs over a side and
  // depends on the repeated edges.
  constexpr int32_t kRows = 37, kCols = 9, kRadius = 6;
  constexpr double kEpsilon = 0.01;
  const dng_rect area(0, 0, kRows, kCols);
  const Pixels guide(area, 1, test::Noise), input(area, 1, test::SmoothScene);
  const auto mean = [](int32_t row, int32_t col, auto term) {
    double sum = 0;
    for (int32_t y = row - kRadius; y <= row + kRadius; ++y) {
      for (int32_t x = col - kRadius; x <= col + kRadius; ++x)
        sum += term(Clamp(y, 0, kRows - 1), Clamp(x, 0, kCols - 1));
    }
    return sum / Square(2 * kRadius + 1);
  };
  // The covariance of guide and input over the variance of the guide. The epsilon keeps the
  // division finite where the guide is flat.
  const Pixels slope(area, 1, [&](int32_t row, int32_t col, uint32_t) {
    const double g = mean(row, col, guide);
    return (mean(row, col, [&](int y, int x) { return guide(y, x) * input(y, x); }) - g * mean(row, col, input)) /
           (mean(row, col, [&](int y, int x) { return Square(guide(y, x)); }) - g * g + kEpsilon);
  });
  const Pixels offset(area, 1, [&](int32_t row, int32_t col, uint32_t) {
    return mean(row, col, input) - slope(row, col) * mean(row, col, guide);
  });

  zv_host host;
  Pixels filtered = input;
  ApplyGuidedFilter(host, {guide.samples.data(), kCols}, {filtered.samples.data(), kCols}, {kRows, kCols},
                    {kRadius, kEpsilon, 0, 1});
  // Slope and offset are averaged over the window once more before they are applied, so a sample
  // depends on others up to 12 away.
  const auto expected = [&](int32_t row, int32_t col, uint32_t) {
    return mean(row, col, slope) * guide(row, col) + mean(row, col, offset);
  };
  EXPECT_LT(test::MaxDifference(filtered, expected), 1e-5);
}

/// The mean of the smallest channel, which haze raises.
double Haziness(const zv_negative& negative, int32_t dehaze, uint32_t level = 0) {
  const Pixels pixels = test::Render(negative, test::SettingsFor(negative, {{Setting::kDehaze, dehaze}}),
                                     {.size = negative.LevelBounds(level).Size(), .level = level});
  double sum = 0;
  for (size_t i = 0; i < pixels.samples.size(); i += 3) {
    sum += std::min({pixels.samples[i], pixels.samples[i + 1], pixels.samples[i + 2]});
  }
  return sum / static_cast<double>(pixels.area.PixelCount());
}

TEST(Dehaze, TheSliderTakesHazeAwayOrAddsIt) {
  const auto negative = test::MakeTestNegative(kBounds.Size(), [](int32_t row, int32_t col) {
    return std::array{float(Hazy(row, col, 0)), float(Hazy(row, col, 1)), float(Hazy(row, col, 2))};
  });
  const double plain = Haziness(*negative, 0);
  EXPECT_LT(Haziness(*negative, 100), plain - 0.1);
  EXPECT_GT(Haziness(*negative, -100), plain + 0.1);
}

// A render reads the transmission where it lies, and takes what crosses from one of its tiles into the next a piece at
// a time: in tiles that small, every piece of the picture crosses several.
TEST(Dehaze, SmallTilesOfTheTransmissionGiveThePixelsOfLargeOnes) {
  const auto negative = test::MakeTestNegative(kBounds.Size(), [](int32_t row, int32_t col) {
    return std::array{float(Hazy(row, col, 0)), float(Hazy(row, col, 1)), float(Hazy(row, col, 2))};
  });
  const auto render = [&](uint32_t tileBytes, int32_t dehaze, uint32_t level) {
    zv_scratch::SetSettings({.tileBytes = tileBytes});
    const Pixels pixels = test::Render(*negative, test::SettingsFor(*negative, {{Setting::kDehaze, dehaze}}),
                                       {.size = negative->LevelBounds(level).Size(), .level = level});
    // The two renders compared below may run in either order, so each sets its own tile size and
    // restores the defaults before it returns.
    zv_scratch::SetSettings({});
    return pixels;
  };
  constexpr uint32_t kSmallTile = 256;
  for (const int32_t dehaze : {60, -60}) {
    for (const uint32_t level : {0U, 1U}) {
      EXPECT_TRUE(render(zv_scratch_settings().tileBytes, dehaze, level) == render(kSmallTile, dehaze, level))
          << dehaze << " at level " << level;
    }
  }
}

TEST(Dehaze, ClearsAHazyValley) {
  SKIP_WITHOUT_SAMPLES();
  const auto negative = test::OpenNegative(test::Sample("photos/haze-valley.jpg"));
  EXPECT_LT(Haziness(*negative, 100, 2), 0.7 * Haziness(*negative, 0, 2));
}

}  // namespace
