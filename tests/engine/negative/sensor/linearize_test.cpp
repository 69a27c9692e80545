/*
 * Compares the stage 2 image with a direct evaluation of the linearization formula: curve lookup,
 * subtraction of black, division by the range to white, then clipping for integer input. The
 * parameterized test runs each listed sample type and kind of black on two hosts. Further tests
 * cover the raised black level given to a capable demosaic, descriptions that must be refused, and
 * the rounding of black levels to rationals.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/negative/samples.h"
#include "foundation/host/engine_host.h"
#include "negative/negative.h"
#include "negative/sensor/linearization_info.h"
#include "support/raises.h"

namespace {

using test::Samples;

// The order matters: the test takes kRows and what follows it to have row deltas.
enum class Black { kConstant, kPattern, kRows, kPatternAndDeltas };

class Linearize : public testing::TestWithParam<std::tuple<PixelType, Black>> {};

TEST_P(Linearize, MatchesTheFormulaOnAnyThreadsAndLayout) {
  const PixelType type = std::get<0>(GetParam());
  const Black kind = std::get<1>(GetParam());
  const bool isInteger16 = PixelSize(type) <= 2;
  const bool hasPattern = kind == Black::kPattern || kind == Black::kPatternAndDeltas;
  // The odd origin shows that the black pattern and deltas count from the active area, not from
  // the image's corner.
  const dng_rect active(3, 5, 203, 605);
  const test::Samples::Function stored = test::NoiseBelow(256);
  constexpr double kWhite = 900;

  // Samples reach 255 but the curve ends at 239, so higher ones take the last value, 239 * 239 /
  // 60 = 952. That is above the white of 900, which exercises clipping too.
  std::vector<uint16_t> curve(240);
  for (size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<uint16_t>(i * i / 60);
  std::vector<double> rowDeltas(active.H());
  std::vector<double> colDeltas(active.W());
  for (size_t i = 0; kind >= Black::kRows && i < rowDeltas.size(); ++i) rowDeltas[i] = -1.5 + 0.5 * (i % 7);
  for (size_t i = 0; kind == Black::kPatternAndDeltas && i < colDeltas.size(); ++i) colDeltas[i] = 0.25 * (i % 5);
  const auto blackAt = [&](int32_t row, int32_t col, uint32_t plane) {
    return 20.0 * (plane + 1) + (hasPattern ? row % 2 * 2 + col % 2 : 0) + rowDeltas[row] + colDeltas[col];
  };
  double maxBlack[2] = {};
  // Row terms repeat every 14 rows (2 and 7) and column terms every 10 columns (2 and 5), so this
  // block finds the true maximum. With pattern and deltas, plane 0 peaks at row 13, column 9: 20 +
  // 3 + 1.5 + 1 = 25.5.
  for (int32_t i = 0; i < 14 * 10 * 2; ++i)
    maxBlack[i % 2] = std::max(maxBlack[i % 2], blackAt(i / 20, i / 2 % 10, i % 2));

  dng_host interleaved;
  zv_host tiled;
  for (dng_host* host : {&interleaved, static_cast<dng_host*>(&tiled)}) {
    const auto negative = dng_negative::Make(*host);
    negative->SetStage1Image(Samples::MakeImage(*host, {204, 607}, 2, type, stored));
    negative->SetActiveArea(active);
    negative->SetWhiteLevel(kWhite);
    if (isInteger16) negative->SetLinearization(curve);
    for (const int32_t plane : {0, 1}) {
      const double base = 20.0 * (plane + 1);
      hasPattern ? negative->SetQuadBlacks(base, base + 1, base + 2, base + 3, plane)
                 : negative->SetBlackLevel(base, plane);
    }
    if (kind >= Black::kRows) negative->SetBlackLevelDeltaV(rowDeltas);
    if (kind == Black::kPatternAndDeltas) negative->SetBlackLevelDeltaH(colDeltas);
    negative->BuildStage2Image(*host);

    ASSERT_EQ(negative->Stage2Image()->Size(), active.Size());
    const auto expected = [&](int32_t row, int32_t col, uint32_t plane) {
      const double sample = stored(row + active.t, col + active.l, plane);
      const double level = isInteger16 ? curve[std::min<size_t>(sample, curve.size() - 1)] : sample;
      // One scale serves a whole plane, taken from its largest black, so a pixel with a lower
      // black can pass 1 before it reaches white.
      const double linear = (level - blackAt(row, col, plane)) / (kWhite - maxBlack[plane]);
      return type == PixelType::kFloat ? linear : Clamp01(linear) * (isInteger16 ? 65535 : 1);
    };
    EXPECT_LE(Samples(*negative->Stage2Image()).LargestDifferenceFrom(expected), isInteger16 ? 0.51 : 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(
    , Linearize,
    testing::Combine(testing::Values(PixelType::kUint8, PixelType::kUint16, PixelType::kUint32, PixelType::kFloat),
                     testing::Values(Black::kConstant, Black::kPattern, Black::kRows, Black::kPatternAndDeltas)));

struct CapableNegative : dng_negative {
  explicit CapableNegative(dng_host& host) : dng_negative(host) {}
  bool MosaicCapability(dng_host&) const override { return true; }
};

TEST(LinearizeLevels, ACapableDemosaicGetsRoomBelowBlack) {
  const std::pair<double, double> kBlackAndLevel[] = {{0, 1028}, {400, 6554}, {1200, 13107}};
  for (const auto& [black, level] : kBlackAndLevel) {
    for (const bool hasPattern : {false, true}) {
      dng_host host;
      CapableNegative negative(host);
      const double row[] = {black, black / 2, 4000, 65535};
      negative.SetStage1Image(
          Samples::MakeImage(host, {1, 4}, 1, PixelType::kUint16, [&](int, int col, int) { return row[col]; }));
      negative.SetBayerMosaic(1);
      // Four equal quad blacks must give the same result as a single level.
      hasPattern ? negative.SetQuadBlacks(black, black, black, black) : negative.SetBlackLevel(black);
      negative.SetWhiteLevel(4000);
      negative.BuildStage2Image(host);

      EXPECT_EQ(negative.Stage3BlackLevel(), level);
      const Samples linear(*negative.Stage2Image());
      EXPECT_EQ(linear(0, 0), level);
      // Below black the same slope continues downward. For black 400: 6554 - 58981 * 200 / 3600 =
      // 3277.3, a difference that would be lost if black were mapped to 0.
      EXPECT_NEAR(linear(0, 1), std::max(0.0, level - (65535 - level) * black / 2 / (4000 - black)), 0.51);
      EXPECT_EQ(linear(0, 2), 65535);
      EXPECT_EQ(linear(0, 3), 65535);
    }
  }
}

TEST(LinearizeLevels, ImpossibleDescriptionsAreRefused) {
  const std::function<void(dng_negative&)> kFaults[] = {
      [](dng_negative& n) { n.SetBlackLevel(65535); },
      [](dng_negative& n) { n.SetQuadBlacks(65534, 0, 0, 0); },
      [](dng_negative& n) { n.SetActiveArea({0, 0, 4, 5}); },
  };
  for (const auto& fault : kFaults) {
    dng_host host;
    const auto negative = dng_negative::Make(host);
    negative->SetStage1Image(Samples::MakeImage(host, {4, 4}, 1, PixelType::kUint16, test::NoiseBelow(9)));
    // The setters accept the fault; the error is due when stage 2 is built.
    fault(*negative);
    EXPECT_RAISES(kErrorBadFormat, negative->BuildStage2Image(host));
  }
}

TEST(LinearizeLevels, BlacksAreRoundedToWhatAFileHolds) {
  dng_linearization_info info;
  info.fBlackLevel[0][0] = {-3, 10.001, 0, 0};
  info.fBlackDeltaH = {-0.3};
  info.QuantizeBlackLevels();
  EXPECT_EQ(info.fBlackLevel[0][0][0], 0);
  EXPECT_EQ(info.fBlackLevel[0][0][1], 10);
  // Deltas may be negative, unlike levels: -0.3 * 256 = -76.8 rounds to -77.
  EXPECT_EQ(info.ColumnBlackAsRational(0), dng_srational(-77, 256));

  info.fBlackDeltaV = {1e7};
  info.QuantizeBlackLevels();
  // 1e7 * 256 would exceed a signed 32-bit numerator, so the denominator halves to 128.
  EXPECT_EQ(info.RowBlackAsRational(0), dng_srational(1'280'000'000, 128));
}

}  // namespace
