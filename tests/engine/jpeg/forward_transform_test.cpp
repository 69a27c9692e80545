/*
 * Checks that the forward transform of 8 x 8 blocks gives the same coefficients whichever way it
 * is computed: by the scalar routine, by the vector one, or fused with quantisation over a whole
 * run of blocks. One test isolates the transform by fusing it with a division by 1; the other
 * compares the fused result with transform and quantisation done in turn. Both repeat their work
 * with gAllowWide on and off, and that switch is global, so it has to be set back at the end.
 */
#include <gtest/gtest.h>

#include <random>

#include "jpeg/common/wide.h"
#include "jpeg/encode/forward_dct.h"
#include "jpeg/encode/quant_table.h"

namespace {

using ZQJPEG::QuantValues;
using ZQJPEG::Impl::Block;
using ZQJPEG::Impl::DeadZone;
using ZQJPEG::Impl::JPEGQuantTable;

/// Samples in sixteenths of a level around 128, as the colour conversion gives them.
constexpr int16_t kLowest = -2048, kHighest = 2047;

// Gives 2007 blocks: three flat ones, four patterns of the two extremes and 2000 random ones.
// Random blocks with an even n hold nothing but extremes, which make for large sums. The seed is
// fixed, so each call returns the same blocks.
std::vector<Block> TestBlocks() {
  std::vector<Block> blocks;
  const auto add = [&](auto sampleAt) {
    Block& block = blocks.emplace_back();
    for (int i = 0; i < 64; ++i) block[i] = sampleAt(i / 8, i % 8);
  };
  for (const int16_t value : {kLowest, int16_t(0), kHighest}) add([&](int, int) { return value; });
  const auto extreme = [](bool high) { return high ? kHighest : kLowest; };
  add([&](int y, int x) { return extreme((x + y) % 2); });
  add([&](int, int x) { return extreme(x % 2); });
  add([&](int y, int) { return extreme(y % 2); });
  add([&](int y, int x) { return extreme((x < 4) != (y < 4)); });
  std::mt19937 random(31);
  std::uniform_int_distribution<int> sample(kLowest, kHighest), coin(0, 1);
  for (int n = 0; n < 2000; ++n) add([&](int, int) { return int16_t(n % 2 ? sample(random) : extreme(coin(random))); });
  return blocks;
}

TEST(JPEGForwardTransform, FusedFormGivesTheScalarCoefficients) {
  // A quantiser that divides by 1. A rounding that differs shows in about one sum in 2^17, so many blocks are needed.
  ZQJPEG::Impl::TransposedQuantiser identity;
  identity.reciprocals.fill(1 << 16);
  std::mt19937 random(18);
  std::uniform_int_distribution<int> sample(kLowest, kHighest);
  // Both builds, on runs of blocks that they take two at a time and one at a time.
  std::vector<Block> blocks(4999), expected;
  for (const bool allowWide : {true, false}) {
    ZQJPEG::Impl::gAllowWide = allowWide;
    // Each build meets 40 x 4999 = 199,960 blocks, or 12,797,440 coefficients: a difference in one
    // of 2^17 would show about 98 times. As 4999 is odd, pairs leave one block over.
    for (int run = 0; run < 40; ++run) {
      for (Block& block : blocks) {
        for (int16_t& value : block) value = int16_t(sample(random));
      }
      // Copied before the fused call, which overwrites its input.
      expected = blocks;
      for (Block& block : expected) ZQJPEG::Impl::ForwardDCTScalar(block);
      ZQJPEG::Impl::ForwardDCTQuantized(blocks, identity);
      for (size_t b = 0; b < blocks.size(); ++b)
        ASSERT_EQ(blocks[b], expected[b]) << "block " << b << ", wide " << allowWide;
    }
  }
  ZQJPEG::Impl::gAllowWide = true;
}

TEST(JPEGForwardTransform, QuantisedInOnePassAsInTwo) {
  QuantValues ones, steps, deadZones;
  ones.fill(1);
  // The steps run from 1 to 253, as 63 * 4 = 252 stays below 255, and the dead zones from 2 to 56.
  for (uint32_t i = 0; i < 64; ++i) {
    steps[i] = uint16_t(1 + i * 4 % 255);
    deadZones[i] = uint16_t(2 + i % 7 * 9);
  }
  const std::vector<Block> blocks = TestBlocks();
  for (const bool allowWide : {true, false}) {
    ZQJPEG::Impl::gAllowWide = allowWide;
    for (const auto& [values, deadZone] : {std::pair{ones, DeadZone::kOff}, std::pair{steps, DeadZone::kOff},
                                           std::pair{steps, DeadZone::kEachCoefficient}}) {
      const JPEGQuantTable table(values, deadZones, deadZone, /*isFastTransform=*/false);
      ASSERT_TRUE(table.CanFuseWithTransform());
      std::vector<Block> expected = blocks, fused = blocks;
      for (Block& block : expected) {
        Block vector = block;
        ZQJPEG::Impl::ForwardDCTScalar(block);
        ZQJPEG::Impl::ForwardDCTVector(vector);
        ASSERT_EQ(vector, block);
        table.Quantize(block);
      }
      table.TransformAndQuantize(fused);
      for (size_t b = 0; b < blocks.size(); ++b) {
        ASSERT_EQ(fused[b], expected[b]) << "block " << b << ", wide " << allowWide << ", first step " << values[0]
                                         << ", dead zone " << int(deadZone);
      }
    }
  }
  ZQJPEG::Impl::gAllowWide = true;
  // A dead zone with a tail, or a fast transform, must keep the two passes apart.
  EXPECT_FALSE(JPEGQuantTable(steps, deadZones, DeadZone::kWithTail, false).CanFuseWithTransform());
  EXPECT_FALSE(JPEGQuantTable(steps, deadZones, DeadZone::kOff, true).CanFuseWithTransform());
}

}  // namespace
