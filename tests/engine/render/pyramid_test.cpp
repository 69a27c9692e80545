/*
 * Checks Gaussian, Laplacian and box pyramids against the definitions they must equal, on pictures
 * generated from formulas. A Gaussian pyramid is built from the picture first, then a Laplacian
 * pyramid from that, and collapsing the Laplacian gives a picture back; a remap stage made by
 * ClampingWithin can change the detail on the way. The incremental build is compared with a slow
 * sum of one whole pyramid for each reference. Several comparisons demand a difference of exactly
 * 0, so the order of float operations matters.
 */
#include "render/pyramid/pyramid.h"

#include <gmock/gmock.h>

#include <cmath>
#include <optional>

#include "foundation/host/engine_host.h"
#include "render/pyramid/box_pyramid.h"
#include "render/pyramid/incremental_laplacian.h"
#include "support/raises.h"
#include "support/stages.h"

namespace {

using namespace test;
using enum PixelType;

/// Keeps each plane's samples within a distance of its reference: flattens large steps and passes small ones.
struct ClampAround : zv_stage_simple_32 {
  // The references are copied, so the stage does not depend on how long the caller's span lives.
  // Plane i belongs to reference i, hence one plane for each reference.
  ClampAround(std::span<const float> references, float reach)
      : zv_stage_simple_32(static_cast<uint32_t>(references.size())),
        fReferences(references.begin(), references.end()),
        fReach(reach) {}
  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      const float low = fReferences[plane] - fReach;
      const float high = fReferences[plane] + fReach;
      MapSamples(buffer.Samples(area)[plane], SizeOf(area), [=](float x) { return std::clamp(x, low, high); });
    }
  }
  std::vector<float> fReferences;
  float fReach;
};

zv_remap_maker ClampingWithin(float reach) {
  return [=](std::span<const float> references) { return std::make_unique<ClampAround>(references, reach); };
}

Pixels LocalLaplacian(const Pixels& picture, const zv_laplacian_range& range, float reach, uint32_t threads = 0) {
  zv_host host;
  host.SetThreadCount(threads);
  zv_gaussian_pyramid gaussian;
  gaussian.Build(host, *picture.ToImage(kFloat));
  zv_laplacian_pyramid laplacian;
  BuildIncrementalLaplacian(host, gaussian, laplacian, range, ClampingWithin(reach));
  return Pixels(*laplacian.Collapse(host));
}

/// The filter as its definition reads: one whole pyramid for each reference, its coefficients weighted by a tent over
/// the references at the Gaussian value and summed in the references' order.
std::vector<Pixels> ReferenceByReference(dng_host& host, const zv_gaussian_pyramid& gaussian,
                                         const std::vector<float>& references, float spacing, float reach) {
  std::vector<Pixels> sums;
  // The last level has no sum: it holds no detail, and the caller compares it with the Gaussian's
  // last level instead.
  for (uint32_t level = 0; level + 1 < gaussian.LevelCount(); ++level) {
    sums.emplace_back(gaussian.LevelBounds(level), 1, Flat({0}));
  }
  const Pixels base(gaussian.BaseLevel());
  for (size_t index = 0; index < references.size(); ++index) {
    const float centre = references[index];
    const Pixels remapped(base.area, 1, [&](int row, int col, uint32_t) {
      return std::clamp(base(row, col), centre - reach, centre + reach);
    });
    zv_gaussian_pyramid remappedGaussian;
    remappedGaussian.Build(host, *remapped.ToImage(kFloat));
    zv_laplacian_pyramid coefficients;
    coefficients.Build(host, remappedGaussian);
    for (uint32_t level = 0; level < sums.size(); ++level) {
      const Pixels values(gaussian.Level(level));
      const Pixels detail(coefficients.Level(level));
      Pixels& sum = sums[level];
      const float low = centre - spacing;
      const float high = centre + spacing;
      // A range of no width gives a spacing of 0 and an infinite slope, which is never multiplied:
      // low, centre and high coincide, so values below go wholly to the first reference and the
      // others to the last.
      const float slope = 1 / spacing;
      for (size_t at = 0; at < sum.samples.size(); ++at) {
        const float value = values.samples[at];
        // The end references keep weight 1 beyond the range, so that values outside it still get a
        // total of 1. Between two references the weights share it: a quarter of the spacing above
        // one, that one gets 0.75 and the next 0.25.
        const float below = index == 0 ? 1.0f : value >= low ? (value - low) * slope : 0.0f;
        const float above = index + 1 == references.size() ? 1.0f : value < high ? (high - value) * slope : 0.0f;
        const float weight = value < centre ? below : value >= centre ? above : 0.0f;
        // Terms are added in the order of the references, since a float sum changes with its order
        // and the test allows no difference.
        if (weight != 0) sum.samples[at] = weight * detail.samples[at] + sum.samples[at];
      }
    }
  }
  return sums;
}

TEST(Pyramid, CollapsesBackToItsSourceOnManyThreads) {
  zv_host host;
  const Pixels picture({7, -3, 308, 298}, 2, Noise);
  zv_gaussian_pyramid gaussian;
  gaussian.Build(host, *picture.ToImage(kFloat));
  // Sides halve and round up: 301, 151, 76, 38, 19, 10, 5, 3, 2, 1 make ten levels.
  EXPECT_EQ(gaussian.LevelCount(), 10u);
  EXPECT_EQ(gaussian.LevelBounds(1), dng_rect(7, -3, 158, 148));
  EXPECT_EQ(gaussian.StatsLevel(), 1u);
  EXPECT_LT(MaxDifference(Pixels(gaussian.LastLevel()), Flat({0.5, 0.5})), 0.02);

  zv_laplacian_pyramid laplacian;
  EXPECT_RAISES(kErrorProgram, laplacian.Collapse(host));
  laplacian.Build(host, gaussian);
  uint32_t visits = 0;
  const auto compare = [&](dng_host&, dng_image& level, uint32_t index) {
    EXPECT_LT(MaxDifference(Pixels(level), Pixels(gaussian.Level(index))), 1e-6);
    ++visits;
  };
  EXPECT_LT(MaxDifference(Pixels(*laplacian.Collapse(host, compare)), picture), 1e-6);
  EXPECT_EQ(visits, 9u);
  EXPECT_RAISES(kErrorProgram, laplacian.Level(10));
}

// A filter's pyramid reads the picture in place and rebuilds it in the memory of its detail; the pixels, and the
// levels that a collapse shows on its way, are those of the copies.
TEST(Pyramid, ACollapseInPlaceOverABorrowedBaseOnManyThreadsIsTheCollapse) {
  const Pixels picture({5, -2, 203, 187}, 1, [](int row, int col, uint32_t) {
    return 6 * std::sin(0.21 * row + 0.013 * col * col) + 0.3 * Noise(row, col, 0);
  });
  // A side of 32 cuts the picture of 198 by 189 into many tiles, while 256 is larger than both
  // sides.
  for (const int32_t tileSide : {32, 256}) {
    const ScopedPipeOptions tiles({.fBaseTileSide = tileSide});
    zv_host host;
    const std::shared_ptr<dng_image> base = picture.ToImage(kFloat);
    zv_gaussian_pyramid gaussian;
    gaussian.Build(host, base);
    EXPECT_EQ(&gaussian.BaseLevel(), base.get());
    zv_laplacian_pyramid laplacian;
    BuildIncrementalLaplacian(host, gaussian, laplacian, {-6, 0, 6}, ClampingWithin(1.5f));

    // The jobs of a collapse in place may run at once, so each keeps its level in a place of its own.
    std::vector<std::optional<Pixels>> copied(laplacian.LevelCount()), rebuilt(laplacian.LevelCount());
    const auto keep = [](std::vector<std::optional<Pixels>>& into) {
      return [&into](dng_host&, dng_image& level, uint32_t index) { into.at(index).emplace(level); };
    };
    // The copying collapse has to run first, because the collapse in place uses up the detail and
    // leaves the pyramid empty.
    const Pixels expected(*laplacian.Collapse(host, keep(copied)));
    const dng_image* const detail = &laplacian.BaseLevel();
    const std::shared_ptr<dng_image> collapsed = laplacian.CollapseInPlace(host, keep(rebuilt));
    EXPECT_EQ(collapsed.get(), detail);
    EXPECT_EQ(Pixels(*collapsed), expected) << tileSide;
    // Empty entries count too, so a level shown by only one of the two collapses makes this fail.
    EXPECT_EQ(rebuilt, copied);
    EXPECT_TRUE(laplacian.IsEmpty());
    EXPECT_EQ(Pixels(*base), picture) << "the source is only read";
  }
}

TEST(Pyramid, LocalLaplacianFlattensEdgesAndKeepsDetail) {
  const Pixels step({0, 0, 64, 96}, 1,
                    [](int row, int col, uint32_t) { return (col < 48 ? -6 : 0) + 0.1 * (row % 2); });
  const zv_laplacian_range range{-5, -3, 0.1f};
  // A reach of 99 clamps nothing, so the remapping is the identity and the picture must come back.
  EXPECT_LT(MaxDifference(LocalLaplacian(step, range, 99), step), 1e-4) << "the weights must sum to 1 everywhere";

  const Pixels flattened = LocalLaplacian(step, range, 1.5);
  EXPECT_LT(flattened(30, 90) - flattened(30, 5), 4);
  EXPECT_NEAR(flattened(31, 90) - flattened(30, 90), 0.1, 0.01);

  const Pixels flat({0, 0, 9, 9}, 1, Flat({-2}));
  EXPECT_LT(MaxDifference(LocalLaplacian(flat, {-2, -2, -2}, 1), flat), 1e-5);
}

// Tents at the small levels run beside those at the large ones, but each level sums its tents in their order.
TEST(Pyramid, LocalLaplacianOnManyThreadsIsThatOfOneThread) {
  const Pixels noise({0, 0, 300, 260}, 1, [](int row, int col, uint32_t) {
    return 8 * std::sin(0.37 * row + 0.11 * col * col) + 0.02 * ((row * 131 + col * 71) % 97);
  });
  const zv_laplacian_range range{-8, 0, 8};
  EXPECT_EQ(MaxDifference(LocalLaplacian(noise, range, 1, 8), LocalLaplacian(noise, range, 1, 1)), 0);
}

// The references go through the levels together, tile by tile, some passes of them, and a tile expands only those whose
// tents its values reach; each coefficient must be the one that their own pyramids give, summed in the same order.
TEST(Pyramid, LocalLaplacianIsTheSumOfOnePyramidForEachReference) {
  struct Case {
    dng_rect area;
    zv_laplacian_range range;
    uint32_t references;  ///< At whole steps from the lowest value, as many as cover the range.
    int32_t tileSide;
  };
  // A large square, a strip only 5 columns wide, and one of 7 rows whose range has no width, so
  // that its two references coincide.
  const Case cases[] = {
      {{7, -3, 308, 298}, {-7, 0, 7.5f}, 16, 64},
      {{0, 0, 211, 5}, {-2, -1, 0.5f}, 4, 32},
      {{-4, 9, 3, 200}, {1, 1, 1}, 2, 32},
  };
  for (const Case& test : cases) {
    const float spacing = (test.range.fHighest - test.range.fLowest) / static_cast<float>(test.references - 1);
    std::vector<float> references;
    for (uint32_t i = 0; i < test.references; ++i) {
      // Each reference is computed afresh from its index; adding up the spacing would round
      // differently and break the exact comparison.
      references.push_back(static_cast<float>(i) * spacing + test.range.fLowest);
    }
    const ScopedPipeOptions tiles({.fBaseTileSide = test.tileSide});
    const Pixels picture(test.area, 1, [](int row, int col, uint32_t) {
      return 6 * std::sin(0.21 * row + 0.013 * col * col) + 0.3 * Noise(row, col, 0);
    });
    zv_host host;
    zv_gaussian_pyramid gaussian;
    gaussian.Build(host, *picture.ToImage(kFloat));
    zv_laplacian_pyramid laplacian;
    BuildIncrementalLaplacian(host, gaussian, laplacian, test.range, ClampingWithin(1.5f));
    const std::vector<Pixels> expected = ReferenceByReference(host, gaussian, references, spacing, 1.5f);
    for (uint32_t level = 0; level < expected.size(); ++level) {
      EXPECT_EQ(MaxDifference(Pixels(laplacian.Level(level)), expected[level]), 0)
          << test.references << " references, level " << level;
    }
    EXPECT_EQ(Pixels(laplacian.LastLevel()), Pixels(gaussian.LastLevel()));
  }
}

TEST(BoxPyramid, ReducesEachLevelFromTheSource) {
  zv_host host;
  const auto ramp = ImageOf({0, 0, 64, 64}, 1, kFloat, [](int row, int col, uint32_t) { return 100 * row + col; });
  const int32_t borders[] = {6, 6, 2, 2, 1, 1};
  std::array<zv_pyramid_level, 6> levels;
  // The area of 10 by 7 halves, rounding up, to 5 by 4, 3 by 2 and 2 by 1. The count of 4 includes
  // level 0, which gets no image because the first wanted level is 1.
  EXPECT_EQ(BuildPyramidImages(host, *ramp, {0, 0, 10, 7}, levels,
                               {.fFirstLevel = 1, .fBorders = borders, .fReduction = {.fOrigin = {20, 30}}}),
            4u);
  EXPECT_FALSE(levels[0].fImage || levels[4].fImage);
  EXPECT_EQ(levels[2].fArea, dng_rect(0, 0, 3, 2));
  EXPECT_EQ(levels[2].fImage->Bounds(), dng_rect(-2, -2, 5, 4));
  // A pixel of level 2 averages 4 by 4 source pixels counted from the origin (20, 30): pixel (-1,
  // 1) takes rows 16 to 19 and columns 34 to 37, whose means are 17.5 and 35.5. The border
  // therefore holds real source samples.
  EXPECT_EQ(Pixels(*levels[2].fImage)(-1, 1), 100 * 17.5f + 35.5f);
}

TEST(BoxPyramid, CanAverageEncodedSamples) {
  zv_host host;
  const auto stripes = ImageOf({0, 0, 2, 2}, 1, kUint16, [](int row, int, uint32_t) { return row; });
  for (const PixelType type : {kUint16, kFloat}) {
    const auto mean = host.Make_dng_image({0, 0, 1, 1}, 1, type);
    BuildPyramidLevel(host, *stripes, *mean, {2, 2}, mean->Bounds(), {.fEncodedBlack = 0.0});
    // The mean is taken in a square root encoding, sqrt(x + 1/256) - 1/16, which takes 0 to 0 and
    // 1 to 0.9394512. Decoded, the mean of the two rows is about 0.279 instead of the linear 0.5.
    EXPECT_NEAR(Pixels(*mean)(0, 0), std::pow(0.5 * 0.9394512 + 0.0625, 2) - 1.0 / 256, 1e-4);
  }
}

}  // namespace
