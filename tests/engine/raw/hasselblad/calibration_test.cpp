/*
 * Builds synthetic Hasselblad pictures, writes each to a file in memory, reads it back with
 * ReadHasselblad and checks which corrections end up in the negative's first two opcode lists. One
 * table-driven test compares the IDs and their order for many small changes to a base picture. The
 * tests after it cast single opcodes to their types and check the numbers in them, or expect the
 * read to raise an error.
 */
#include "raw/hasselblad/calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../reading.h"
#include "negative/opcodes/gain_map.h"
#include "negative/opcodes/opcode_list.h"
#include "raw/hasselblad/private_opcodes.h"
#include "raw/hasselblad/reader.h"
#include "support/canon_files.h"
#include "support/hasselblad_files.h"
#include "support/raises.h"

namespace {

constexpr auto kTrim = kOpcodeTrimBounds;
constexpr auto kPolynomial = kOpcodeMapPolynomial;
constexpr auto kGainMap = kOpcodeGainMap;
constexpr auto kBadPixels = kOpcodeFixBadPixelsList;
constexpr auto kPrivate = kOpcodePrivate;

// The crop follows the size: at 64 x 48 it runs from (9, 11) to (41, 55), and at a width of 3700
// it is 3680 columns wide. The subtractions are unsigned, so a height below 16 or a width below 20
// would wrap.
test::HasselbladPicture Picture(uint32_t width = 64, uint32_t height = 48) {
  return {.fWidth = width,
          .fHeight = height,
          .fSamples = test::MosaicSamples(width, height, 16),
          .fCropTop = 9,
          .fCropLeft = 11,
          .fCropHeight = height - 16,
          .fCropWidth = width - 20};
}

// Gives null when the reader leaves the file to others, which is why callers assert the result
// before they use it. An error raised while reading passes through to EXPECT_RAISES.
std::unique_ptr<zv_negative> Read(const test::HasselbladPicture& picture) {
  return test::ReadRaw(test::WriteHasselblad(picture), ReadHasselblad, [](zv_info&) {}).fNegative;
}

std::vector<uint32_t> IDs(const dng_opcode_list& list) {
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < list.Count(); ++i) ids.push_back(list.Entry(i).ID());
  return ids;
}

/// A 2 x 2 grid over the whole image, of four levels a point.
std::vector<uint16_t> Shading(std::vector<uint16_t> levels) {
  // The 64 and 48 are the size of the default Picture(), so the record fits only that one.
  // Elements 3 and 4 are the grid's two counts, and the levels start at element 5, point after
  // point.
  std::vector<uint16_t> record = {1, 64, 48, 2, 2};
  record.insert(record.end(), levels.begin(), levels.end());
  return record;
}

TEST(HasselbladCalibration, TurnsEachPartIntoItsOpcodes) {
  const auto with = [](auto change, uint32_t width = 64) {
    auto picture = Picture(width);
    change(picture);
    return picture;
  };
  // The same ratio of colours at each of the four points.
  const std::vector<uint16_t> even = {10, 20, 20, 10, 10, 20, 20, 10, 10, 20, 20, 10, 10, 20, 20, 10};
  struct Case {
    const char* what;
    test::HasselbladPicture picture;
    std::vector<uint32_t> list1;
    std::vector<uint32_t> list2;
  };
  // Column 64 of the bad-column case is one past the last column, 63. The cases of 3700 columns
  // are wide enough to count as a stitched sensor; without a seam record, that width alone adds a
  // private opcode, provided that there is a calibration.
  const Case cases[] = {
      {"the crop alone", Picture(), {kTrim}, {}},
      {"gains of format 30, one of them 1",
       with([](auto& p) {
         // Three gains give two polynomials: the gain of 1 changes nothing and gets no opcode.
         p.fCalibrationFormat = 30;
         p.fGains = {2048, 1024, 512};
       }),
       {kTrim},
       {kPolynomial, kPolynomial}},
      {"gains before format 30", with([](auto& p) { p.fGains = {2048, 1024, 512}; }), {kTrim}, {}},
      {"three bad columns, one ignored, one outside",
       with([](auto& p) { p.fBadColumns = {{3, 0, 0}, {5, 1, 10}, {7, 4, 0}, {64, 0, 0}, {9, 0, 20}}; }),
       {kBadPixels, kBadPixels, kBadPixels, kTrim},
       {}},
      {"colour shading",
       with([&](auto& p) { p.fShading = Shading(even); }),
       {kGainMap, kGainMap, kGainMap, kGainMap, kTrim},
       {}},
      {"colour shading with a level of 0 in one map",
       with([&](auto& p) {
         auto levels = even;
         // Element 4 is the first colour at the second point. Only that colour's map is dropped,
         // so three of the four remain.
         levels[4] = 0;
         p.fShading = Shading(levels);
       }),
       {kGainMap, kGainMap, kGainMap, kTrim},
       {}},
      {"colour shading with a point of no light",
       with([&](auto& p) {
         auto levels = even;
         // Elements 8 to 11 are all four levels of the third point. Their sum is 0, so no colour
         // has a share there and no map is made.
         std::fill(levels.begin() + 8, levels.begin() + 12, 0);
         p.fShading = Shading(levels);
       }),
       {kTrim},
       {}},
      {"colour shading with a grid larger than the block",
       with([&](auto& p) {
         p.fShading = Shading(even);
         // A grid of 200 x 200 points would need 160,000 levels, and the record holds 16.
         p.fShading[3] = p.fShading[4] = 200;
       }),
       {kTrim},
       {}},
      {"shading and bad columns switched off",
       with([&](auto& p) {
         p.fShading = Shading(even);
         p.fBadColumns = {{3, 0, 0}};
         // Both records are still in the file, so it is the flags that keep their opcodes out of
         // the list.
         p.fFlags = (1u << 13) | (1u << 14) | (1u << 29);
       }),
       {kTrim},
       {}},
      {"a seam step in two colours",
       with([](auto& p) { p.fSeam = {1, 2, 0.5, -0.5, -3}; }, 3700),
       {kPolynomial, kPolynomial, kPolynomial, kPolynomial, kTrim},
       {}},
      {"a seam step by level",
       with([](auto& p) { p.fSeam = {2, 1, 8, 0.01}; }, 3700),
       {kOpcodeMapTable, kOpcodeMapTable, kTrim},
       {}},
      {"a seam step by row",
       with([](auto& p) { p.fSeam = {3, 0, 8}; }, 3700),
       {kOpcodeDeltaPerRow, kOpcodeDeltaPerRow, kTrim},
       {}},
      {"a seam of degree 3", with([](auto& p) { p.fSeam = {2, 3, 8, 0, 0, 0}; }, 3700), {kTrim}, {}},
      {"a seam on another model",
       with(
           [](auto& p) {
             // The record of the two-colour case above, which gives four polynomials there and
             // none here.
             p.fSeam = {1, 2, 0.5, -0.5, -3};
             p.fModelCode = 8;
             p.fCropWidth = 3000;
           },
           3700),
       {kTrim},
       {}},
      {"a sensor read out in tiles", with([](auto& p) { p.fModelCode = 11; }), {kTrim}, {kOpcodePrivate}},
      {"the camera's reserved codes", with([](auto& p) { p.fFlags = uint64_t{1} << 32; }), {kPrivate, kTrim}, {}},
      {"an older diffusion table", with([](auto& p) { p.fDiffusion.assign(15 * 48, 0); }), {kPrivate, kTrim}, {}},
      {"a diffusion table with its header",
       with([](auto& p) {
         p.fCalibrationFormat = 31;
         p.fDiffusionHeader[3] = 0;
         // Ten values for each of the 48 rows, where the older table has fifteen.
         p.fDiffusion.assign(10 * 48, 0);
       }),
       {kPrivate, kTrim},
       {}},
      {"a diffusion table that the block does not hold",
       with([](auto& p) { p.fDiffusion.assign(15 * 40, 0); }),
       {kTrim},
       {}},
      {"a stitched sensor that the camera did not measure", with([](auto&) {}, 3700), {kPrivate, kTrim}, {}},
      {"a stitched sensor without a calibration", with([](auto& p) { p.fCalibration = false; }, 3700), {kTrim}, {}},
  };
  // Whole lists are compared, so order counts too. The trim comes last in each first list: the
  // corrections before it run on the full sensor, in its own coordinates.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto negative = Read(c.picture);
    ASSERT_TRUE(negative);
    EXPECT_EQ(IDs(negative->OpcodeList1()), c.list1);
    EXPECT_EQ(IDs(negative->OpcodeList2()), c.list2);
  }
}

TEST(HasselbladCalibration, NormalisesTheShadingToTheCentre) {
  auto picture = Picture();
  // Green is twice as strong at the two right-hand points as at the left.
  picture.fShading = Shading({10, 10, 10, 10, 10, 20, 20, 10, 10, 10, 10, 10, 10, 20, 20, 10});
  const auto negative = Read(picture);
  ASSERT_TRUE(negative);
  // Entry 1 is the map of the second level of each point, a green. The cast is unchecked and
  // relies on the gain maps standing first in the list. The centre's share is the mean of 1/4 and
  // 1/3, so the gains are 7/6 on the left and 7/8 on the right.
  dng_gain_map map = static_cast<const dng_opcode_GainMap&>(negative->OpcodeList1().Entry(1)).GainMap();
  // Green's share is 1/4 on the left and 1/3 on the right, and 7/24 at the centre.
  EXPECT_NEAR(map.Entry(0, 0, 0), (7.0 / 24) / (1.0 / 4), 1e-5);
  EXPECT_NEAR(map.Entry(0, 1, 0), (7.0 / 24) / (1.0 / 3), 1e-5);
}

TEST(HasselbladCalibration, RefusesACalibrationOfAnotherSizeOrADiffusionTableOfAnotherRowSize) {
  auto picture = Picture();
  picture.fCalibrationWidth = 62;
  EXPECT_RAISES(kErrorBadFormat, Read(picture));
  // Starts afresh, so that the wrong width cannot cause the second error.
  picture = Picture();
  picture.fCalibrationFormat = 30;
  picture.fDiffusionHeader[3] = 12;
  picture.fDiffusion.assign(10 * 48, 0);
  EXPECT_RAISES(kErrorBadFormat, Read(picture));
}

TEST(HasselbladCalibration, ReadsTheDiffusionWeightsOfEachRow) {
  auto picture = Picture();
  picture.fCalibrationFormat = 20;
  picture.fDiffusionShift = 33;  // A unit of 1/2.
  picture.fDiffusionStrengths = {2, 4, 6, 8};
  // Above, below, above and below of the odd columns, the slopes above, the left base and the slope to the left.
  for (int16_t row = 0; row < 48; ++row) {
    picture.fDiffusion.insert(picture.fDiffusion.end(), {2, 4, 6, 8, 1 << 10, 1 << 11, 10, 12, 1 << 12, 1 << 13});
    // Makes the first weight tell the rows apart: row 7 stores 14, which is 7 in units of 1/2. A
    // record taken from another row would fail.
    picture.fDiffusion[size_t(row) * 10] = int16_t(2 * row);
  }
  const auto negative = Read(picture);
  ASSERT_TRUE(negative);
  // Several opcodes share the private ID, so only the checked cast shows that this is the
  // diffusion; it throws on another type.
  const auto& diffusion = dynamic_cast<const dng_opcode_HasselbladDiffusion&>(negative->OpcodeList1().Entry(0));
  ASSERT_EQ(diffusion.RowCount(), 48u);
  // An odd row, which takes the last two strengths, 6 and 8; they appear in entries 0 and 10.
  const auto& odd = diffusion.Row(7);
  // Slopes have a further scale of 2^-17: a stored 1 << 10 is 512 units after halving, and so
  // 2^-8.
  const auto slope = [](double stored) { return stored / 2 * std::ldexp(1.0, -17); };
  // Entries 0 to 9 weigh the neighbours of even columns, and those from 10 on the neighbours of
  // odd ones.
  const std::vector<std::pair<size_t, double>> expected = {
      {0, 6 / 2.0},
      {1, 7},
      {2, 5},
      {3, 1},
      {4, 5},
      {5, 2},
      {6, slope(1 << 10)},
      {7, slope(1 << 12)},
      {8, slope(1 << 12)},
      {9, slope(1 << 10)},
      {10, 8 / 2.0},
      {13, 1},
      // The odd half's bases less their slopes, which act on the column before.
      {11, 3 - slope(1 << 11)},
      {12, 6 - slope(1 << 13)},
      {14, 6 - slope(1 << 13)},
      {15, 4 - slope(1 << 11)},
  };
  for (const auto& [entry, value] : expected) EXPECT_NEAR(odd[entry], value, 1e-7) << entry;
}

TEST(HasselbladCalibration, MeasuresTheNoiseOfTheMaskedStrip) {
  auto picture = Picture(3700);
  // Four rows that are skipped, three that are used and two that are not; the image's columns begin at 8.
  picture.fNoiseStripRows = 9;
  picture.fNoiseStripWidth = 3716;
  picture.fNoiseStripColumns = {6, 10};
  picture.fNoiseStrip.resize(size_t{9} * 3716, 1000);
  // The pattern also fills the two unused rows, so counting them would show only in n. Everything
  // else stays at the mean of 1000, so counting a skipped row or a side column would lower the
  // deviation.
  for (size_t row = 4; row < 9; ++row) {
    for (size_t col = 8; col < 3708; ++col) picture.fNoiseStrip[row * 3716 + col] = col % 2 == 0 ? 800 : 1200;
  }
  const auto negative = Read(picture);
  ASSERT_TRUE(negative);
  const auto& stitch = dynamic_cast<const dng_opcode_HasselbladStitch&>(negative->OpcodeList1().Entry(0));
  // A deviation of 200, with n - 1 in the divisor.
  const double n = 3.0 * 3700;
  // With n = 11,100 the threshold is about 400.018. The tolerance is tight enough to tell n - 1
  // from n in the divisor, and three rows from five.
  EXPECT_NEAR(stitch.Threshold(), 2 * 200 * std::sqrt(n / (n - 1)), 1e-9);
}

}  // namespace
