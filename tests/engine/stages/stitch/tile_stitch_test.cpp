/*
 * Builds noisy flat mosaics whose sensor tiles differ by a small known offset, runs the stitching
 * opcode on a copy and measures the step left at the border. The negative carries the same noise
 * model as the mosaics, since the opcode has to tell a mismatch from noise and from picture
 * content. A shared helper applies the opcode twice and demands that the second run changes
 * nothing. Other tests cover layouts and levels that must stay untouched, who owns the parameters
 * after the factory call, and the contrast threshold by itself.
 */
#include "stages/stitch/tile_stitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/math/curves.h"
#include "negative/noise_profile.h"
#include "support/raises.h"
#include "support/stages.h"
#include "support/test_negative.h"

namespace {

constexpr int32_t kSide = 256;
// The first row or column of the second sensor tile, so the tiles are 127 and 129 samples wide.
// None of the processing blocks smaller than the mosaic has an edge here.
constexpr int32_t kBorder = 127;

/// A raw negative whose noise is that of the mosaics below: 2e-3 at black.
std::unique_ptr<zv_negative> NoisyNegative() {
  auto negative = test::MakeTestNegative({16, 16}, [](int32_t, int32_t) { return std::array{0.1f, 0.1f, 0.1f}; },
                                         {.fSceneReferred = true});
  // The variance is 1e-5 x + 4e-6, which gives a deviation of sqrt(4e-6) = 2e-3 at x = 0. Mosaic
  // repeats the two numbers, and they have to change together.
  const dng_noise_function noise(1e-5, 4e-6);
  negative->SetNoiseProfile(dng_noise_profile({noise, noise, noise}));
  return negative;
}

/// A dark, flat mosaic with the noise of the negative, whose tiles differ by the given offsets.
std::unique_ptr<dng_image> Mosaic(dng_host& host, const std::function<double(int32_t, int32_t)>& level) {
  auto image = host.Make_dng_image(dng_rect(dng_point(kSide, kSide)), 1, PixelType::kFloat);
  std::vector<float> samples(size_t(kSide) * kSide);
  // The fixed seed gives the mosaics the same random sequence, so a run can be repeated and
  // results compared exactly.
  std::mt19937 random(7);
  std::normal_distribution<double> gauss(0.0, 1.0);
  const dng_noise_function noise(1e-5, 4e-6);
  for (int32_t row = 0; row < kSide; ++row) {
    for (int32_t col = 0; col < kSide; ++col) {
      const double x = level(row, col);
      // The deviation follows the level without noise: at 0.02 it is about 2.05e-3, more than the
      // offset of 1.5e-3 between tiles, so a single pair of samples can't show the step.
      samples[size_t(row) * kSide + size_t(col)] = float(x + noise.Evaluate(x) * gauss(random));
    }
  }
  dng_pixel_buffer buffer(image->Bounds(), 0, 1, PixelType::kFloat, PlanarConfiguration::kInterleaved, samples.data());
  image->Put(buffer);
  return image;
}

std::vector<float> Samples(const dng_image& image) {
  std::vector<float> samples(size_t(image.Width()) * image.Height());
  // The buffer merely points at the vector, so Get writes straight into the samples returned
  // below.
  dng_pixel_buffer buffer(image.Bounds(), 0, 1, PixelType::kFloat, PlanarConfiguration::kInterleaved, samples.data());
  image.Get(buffer);
  return samples;
}

/// The mean of the two columns after a border less that of the two before it.
double ColumnStep(const std::vector<float>& samples, int32_t top, int32_t bottom, int32_t border) {
  double before = 0, after = 0;
  for (int32_t row = top; row < bottom; ++row) {
    // Points at the first sample after the border. Reading from -2 to 1 needs a border of at least
    // 2 and at most kSide - 2.
    const float* line = samples.data() + size_t(row) * kSide + size_t(border);
    before += double(line[-1]) + line[-2];
    after += double(line[0]) + line[1];
  }
  return (after - before) / (2.0 * (bottom - top));
}

// The same measure for a border between rows: left and right limit the columns, and a neighbour
// across the border is kSide samples away.
double RowStep(const std::vector<float>& samples, int32_t left, int32_t right, int32_t border) {
  double before = 0, after = 0;
  for (int32_t col = left; col < right; ++col) {
    const float* line = samples.data() + size_t(border) * kSide + size_t(col);
    before += double(line[-kSide]) + line[-2 * kSide];
    after += double(line[0]) + line[kSide];
  }
  return (after - before) / (2.0 * (right - left));
}

/// Takes no step for a mismatch, as a reader's own threshold might at some levels.
class zv_no_step_threshold final : public zv_stitch_threshold_function {
 public:
  double Threshold(double, const dng_noise_function&) const override { return 0; }
};

std::unique_ptr<StitchModelParams> Borders(std::vector<int32_t> rows, std::vector<int32_t> cols) {
  auto params = std::make_unique<StitchModelParams>();
  params->fRowBoundaries = std::move(rows);
  params->fColBoundaries = std::move(cols);
  return params;
}

/// The stitched samples, and whether the opcode left them alone on a second run.
std::vector<float> Stitch(zv_host& host, zv_negative& negative, const dng_image& mosaic,
                          std::unique_ptr<StitchModelParams> params) {
  // The opcode works on a clone, so the caller can still measure the untouched mosaic afterwards.
  std::unique_ptr<dng_image> image = mosaic.Clone();
  // The factory takes the pointer by reference and empties it when it makes an opcode, so params
  // must not be used after this line.
  const std::unique_ptr<dng_opcode> opcode = MakeAdaptiveTileStitchOpcode(params);
  EXPECT_TRUE(opcode);
  // ASSERT macros can't be used in a function that returns a value, so failure is passed on as an
  // empty vector, which the caller has to check.
  if (!opcode) return {};
  opcode->Apply(host, negative, image);
  const std::vector<float> once = Samples(*image);
  opcode->Apply(host, negative, image);
  // Compared exactly: the steps that remain after one run must not set off another correction.
  EXPECT_EQ(Samples(*image), once) << "a second run changed the image";
  return once;
}

TEST(TileStitch, ShrinksTheStepsAtTheSeamsForEveryTiling) {
  const auto negative = NoisyNegative();
  zv_host host;
  const double step = 1.5e-3;
  const auto twoTiles = Mosaic(host, [&](int32_t, int32_t col) { return col < kBorder ? 0.02 : 0.02 + step; });
  // Chosen so that the step between columns is the same above and below the row border, and the
  // step between rows is -0.5 * step on both sides of the column border.
  const double offsets[2][2] = {{0.02, 0.02 + step}, {0.02 - 0.5 * step, 0.02 + 0.5 * step}};
  const auto fourTiles =
      Mosaic(host, [&](int32_t row, int32_t col) { return offsets[row >= kBorder][col >= kBorder]; });

  /// A step across a border, measured away from the tile's other borders.
  struct Step {
    bool acrossColumns;
    int32_t from, to;
    double size;
  };
  struct Layout {
    const dng_image& mosaic;
    std::vector<int32_t> rows;
    std::vector<Step> steps;
  };
  const Layout layouts[] = {
      {*twoTiles, {}, {{true, 0, kSide, step}}},
      {*fourTiles,
       {kBorder},
       {{true, 0, kBorder, step},
        {true, kBorder, kSide, step},
        {false, 0, kBorder, -0.5 * step},
        {false, kBorder, kSide, -0.5 * step}}},
  };
  // Tiles of 128 meet the sensor's first tile in a single row or column.
  const dng_point blocks[] = {{32, 32}, {128, 128}, {33, 47}, {kSide, kSide}};
  for (const Layout& layout : layouts) {
    std::vector<float> reference;
    for (const dng_point block : blocks) {
      for (const uint32_t threads : {1u, 8u}) {
        SCOPED_TRACE(testing::Message() << layout.rows.size() << " row borders, tiles " << block.v << " x " << block.h
                                        << ", " << threads << " threads");
        const test::ScopedPipeOptions scope({.fBlockSize = block});
        host.SetThreadCount(threads);
        const std::vector<float> result = Stitch(host, *negative, layout.mosaic, Borders(layout.rows, {kBorder}));
        ASSERT_FALSE(result.empty());
        // The first combination, blocks of 32 and one thread, becomes the reference. The others
        // must match it to the bit, so neither block borders nor the order of threads may show in
        // the result.
        if (reference.empty()) reference = result;
        EXPECT_EQ(result, reference);
      }
    }
    const std::vector<float> before = Samples(layout.mosaic);
    for (const Step& each : layout.steps) {
      const auto measure = [&](const std::vector<float>& samples) {
        // Eight samples are left out at either end, which keeps corrections at a crossing border
        // out of the mean.
        return each.acrossColumns ? ColumnStep(samples, each.from + 8, each.to - 8, kBorder)
                                  : RowStep(samples, each.from + 8, each.to - 8, kBorder);
      };
      SCOPED_TRACE(testing::Message() << (each.acrossColumns ? "columns" : "rows") << " from " << each.from);
      // Makes sure that the step is there to begin with. The tolerance is wide because a row step
      // of 7.5e-4 is averaged over just 222 samples on either side, which leaves a deviation of
      // about 2e-4.
      EXPECT_NEAR(measure(before), each.size, 0.4 * std::abs(each.size));
      EXPECT_LT(std::abs(measure(reference)), 0.25 * std::abs(each.size));
    }
  }
  host.SetThreadCount(0);
}

TEST(TileStitch, WorksOnLogEncodedLevels) {
  const auto negative = NoisyNegative();
  zv_host host;
  const double step = 3e-3;
  const auto mosaic = Mosaic(host, [&](int32_t, int32_t col) { return col < kBorder ? 0.3 : 0.3 + step; });
  auto params = Borders({}, {kBorder});
  params->fLogEncode = true;
  params->SetSeamThreshold(4);
  params->SetModelThreshold(2);
  const std::vector<float> result = Stitch(host, *negative, *mosaic, std::move(params));
  // An assertion, because the reduction checked next would mean nothing if the mosaic had no step.
  ASSERT_NEAR(ColumnStep(Samples(*mosaic), 8, kSide - 8, kBorder), step, 0.2 * step);
  EXPECT_LT(std::abs(ColumnStep(result, 8, kSide - 8, kBorder)), 0.1 * step);
  // Far from the border the correction fades, and the levels come back through the encoding as they went in.
  EXPECT_NEAR(result[size_t(kSide) * 100 + 0], Samples(*mosaic)[size_t(kSide) * 100 + 0], 1e-5);
}

TEST(TileStitch, LeavesPictureContentAndUnusableLayoutsAlone) {
  const auto negative = NoisyNegative();
  zv_host host;
  // An edge of the picture that happens to lie on the border is no mismatch of the tiles.
  const auto edge = Mosaic(host, [](int32_t, int32_t col) { return col < kBorder ? 0.02 : 0.2; });
  // The same offset of 1.5e-3 that the first test wants reduced, so here the threshold of zero is
  // what keeps it.
  const auto stepped = Mosaic(host, [](int32_t, int32_t col) { return col < kBorder ? 0.02 : 0.0215; });
  // Also 1.5e-3, but at a level of 0.5, far above the limit of 0.03125 given with it.
  const auto bright = Mosaic(host, [](int32_t, int32_t col) { return col < kBorder ? 0.5 : 0.5015; });
  struct Case {
    const char* name;
    const dng_image& mosaic;
    std::vector<int32_t> cols;
    double maxLevel;
    bool ownThreshold = false;
  };
  const Case cases[] = {
      {"edge in the picture", *edge, {kBorder}, -1},
      {"too bright for the level limit", *bright, {kBorder}, 0.03125},
      {"border too near the edge", *edge, {10}, -1},
      {"borders too near each other", *edge, {50, 60}, -1},
      {"border outside the image", *edge, {kSide + 20}, -1},
      {"a reader's threshold that takes no step", *stepped, {kBorder}, -1, true},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    auto params = Borders({}, each.cols);
    params->fMaxLevel = each.maxLevel;
    if (each.ownThreshold) params->fSeamThreshold = std::make_unique<zv_no_step_threshold>();
    // Exact equality: a rejected layout must not even pass the samples through a conversion that
    // rounds.
    EXPECT_EQ(Stitch(host, *negative, each.mosaic, std::move(params)), Samples(each.mosaic));
  }
}

TEST(TileStitch, MakesNoOpcodeWithoutBorders) {
  std::unique_ptr<StitchModelParams> none;
  EXPECT_FALSE(MakeAdaptiveTileStitchOpcode(none));
  auto empty = Borders({}, {});
  EXPECT_FALSE(MakeAdaptiveTileStitchOpcode(empty));
  // The pointer is given up only on success, so a caller can go on using parameters for which no
  // opcode was made.
  EXPECT_TRUE(empty) << "the caller keeps the record";
  auto some = Borders({}, {kBorder});
  const auto opcode = MakeAdaptiveTileStitchOpcode(some);
  ASSERT_TRUE(opcode);
  EXPECT_FALSE(some);
  EXPECT_EQ(opcode->ID(), uint32_t{kOpcodePrivate});
  EXPECT_EQ(opcode->MinVersion(), uint32_t{kDNGVersion1_4});
}

}  // namespace

namespace {

TEST(TileStitch, ContrastThresholdTakesTheLargerOfContrastAndNoise) {
  const dng_noise_function noise(1e-5, 4e-6);  // 2e-3 at black
  const double n = 2e-3;
  // Bright: a 5 % contrast step is larger than two noise steps at black.
  const double bright = LogEncode100(0.5);
  const zv_contrast_noise_threshold both(1.05, 2);
  // The contrast step is 0.5 * 0.05 = 0.025 and two noise steps are 0.004, so the contrast
  // decides. The threshold is a difference of encoded levels, hence the subtraction.
  EXPECT_NEAR(both.Threshold(bright, noise), LogEncode100(0.5 * 1.05) - bright, 1e-12);
  // Dark: the noise wins.
  const double dark = LogEncode100(0.001);
  // Here the contrast step is 0.00005 against 0.004 for the noise. The tolerance is tight enough
  // to show that the noise is taken at black and not at the level itself, where it is slightly
  // larger.
  EXPECT_NEAR(both.Threshold(dark, noise), LogEncode100(ExpDecode100(dark) + 2 * n) - dark, 1e-12);
  EXPECT_GT(both.Threshold(dark, noise), LogEncode100(0.001 * 1.05) - dark);
  // Without noise only the contrast counts, at every level.
  const zv_contrast_noise_threshold contrast(1.05, 0);
  EXPECT_NEAR(contrast.Threshold(dark, noise), LogEncode100(ExpDecode100(dark) * 1.05) - dark, 1e-12);
  // The contrast factor has to be above 1. NaN is listed because a guard that merely asks for "at
  // most 1" would let it through, as comparisons with NaN are false.
  for (const double bad : {1.0, 0.5, std::nan("")}) EXPECT_RAISES(kErrorProgram, zv_contrast_noise_threshold(bad, 1));
}

}  // namespace
