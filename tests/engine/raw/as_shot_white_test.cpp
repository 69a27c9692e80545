// The white balance of the shot that the makers' own records give, in files built here.

#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "raw/file_info.h"
#include "support/canon_files.h"
#include "support/tiff_builder.h"

namespace {

/// The record's as-shot neutral once the file is parsed, as red and blue multipliers over green; empty for none.
std::vector<double> MultipliersOf(const std::vector<uint8_t>& file) {
  zv_host host;
  dng_stream stream(file);
  zv_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  const dng_vector& neutral = info.Shared().fAsShotNeutral;
  if (neutral.Count() != 3) return {};
  return {neutral[1] / neutral[0], neutral[1] / neutral[2]};
}

testing::Matcher<std::vector<double>> Multipliers(double red, double blue) {
  return testing::ElementsAre(testing::DoubleNear(red, 1e-9), testing::DoubleNear(blue, 1e-9));
}

constexpr uint16_t kTagShotInfo = 0x102A;
constexpr uint16_t kTagColorBalance = 0x10A9;

/// A shot record whose eighth value is the white balance's mode.
std::vector<uint16_t> ShotInfo(uint16_t mode) {
  std::vector<uint16_t> values(25, 0);
  values[0] = 50;
  values[7] = mode;
  return values;
}

/// The colour-balance record of 41 values: its size, then nine sets of red, two greens and blue, the n-th set
/// (1000 + 10n, 500, 502, 800 + 10n), then the blacks.
std::vector<uint16_t> ColorBalance() {
  std::vector<uint16_t> values = {82};
  for (uint16_t set = 0; set < 9; ++set)
    values.insert(values.end(), {uint16_t(1000 + 10 * set), 500, 502, uint16_t(800 + 10 * set)});
  values.insert(values.end(), {128, 128, 128, 128});
  return values;
}

TEST(AsShotWhite, ACanonCIFFFileTakesTheLevelsOfItsModeFromItsColourBalance) {
  const auto crw = [](std::vector<std::pair<uint16_t, std::vector<uint16_t>>> records) {
    return test::WriteCRW(
        {.fModel = "Canon EOS 300D DIGITAL", .fRawWidth = 3088, .fRawHeight = 2056, .fRecords = std::move(records)});
  };
  // The sets are auto, daylight, shade, cloudy, tungsten, fluorescent, flash, custom and a temperature; the shot's
  // modes number them otherwise.
  const struct {
    uint16_t fMode;
    uint16_t fSet;
  } cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {8, 2}, {9, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fMode);
    EXPECT_THAT(MultipliersOf(crw({{kTagShotInfo, ShotInfo(c.fMode)}, {kTagColorBalance, ColorBalance()}})),
                Multipliers((1000 + 10 * c.fSet) / 501.0, (800 + 10 * c.fSet) / 501.0));
  }
  // A mode that names no set, a record of another layout, and none.
  EXPECT_THAT(MultipliersOf(crw({{kTagShotInfo, ShotInfo(7)}, {kTagColorBalance, ColorBalance()}})),
              testing::IsEmpty());
  std::vector<uint16_t> other = ColorBalance();
  other[0] = 64;
  EXPECT_THAT(MultipliersOf(crw({{kTagShotInfo, ShotInfo(0)}, {kTagColorBalance, other}})), testing::IsEmpty());
  EXPECT_THAT(MultipliersOf(crw({{kTagShotInfo, ShotInfo(0)}})), testing::IsEmpty());
}

TEST(AsShotWhite, ThePowerShotG1TakesTheMultipliersOfItsFourColoursFromItsColourRecord) {
  constexpr uint16_t kTagColorInfo = 0x102C;
  std::vector<uint16_t> record(128, 0);
  record[0] = 1028;
  // The record's words of cyan, yellow, green and magenta; LibRaw's multipliers of green, magenta, cyan and yellow
  // for them, over the smallest, are 2.167, 1.167, 1 and 1.667.
  const std::vector<uint16_t> words = {600, 1000, 1300, 700};
  std::ranges::copy(words, record.begin() + 60);
  const auto crw = [&](const char* model) {
    return test::WriteCRW(
        {.fModel = model, .fRawWidth = 2144, .fRawHeight = 1560, .fRecords = {{kTagColorInfo, record}}});
  };
  zv_host host;
  const auto file = crw("Canon PowerShot G1");
  dng_stream stream(file);
  zv_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  const dng_vector& neutral = info.Shared().fAsShotNeutral;
  ASSERT_EQ(neutral.Count(), 4u);
  const double multipliers[] = {1300.0 / 600, 700.0 / 600, 1, 1000.0 / 600};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(neutral[2] / neutral[i], multipliers[i]) << i;
  EXPECT_DOUBLE_EQ(neutral[2], 1);
  // Another body's record of the same tag means other things.
  EXPECT_THAT(MultipliersOf(crw("Canon EOS D30")), testing::IsEmpty());
}

TEST(AsShotWhite, TheG2sGenerationTakesItsMultipliersFromItsColourRecord) {
  constexpr uint16_t kTagColorInfo = 0x102C;
  // Green, red, blue and green.
  const std::vector<uint16_t> multipliers = {1050, 2019, 1349, 1060};
  const struct {
    const char* fModel;
    uint32_t fRawWidth, fRawHeight;
    uint16_t fFirstWord;
  } cases[] = {{"Canon PowerShot S40", 2272, 1704, 273},
               {"Canon PowerShot G2", 2272, 1704, 272},
               {"Canon PowerShot G5", 2592, 1944, 272}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fModel);
    std::vector<uint16_t> record(128, 0);
    record[0] = c.fFirstWord;
    std::ranges::copy(multipliers, record.begin() + 50);
    EXPECT_THAT(MultipliersOf(test::WriteCRW({.fModel = c.fModel,
                                              .fRawWidth = c.fRawWidth,
                                              .fRawHeight = c.fRawHeight,
                                              .fRecords = {{kTagColorInfo, record}}})),
                Multipliers(2019 / 1055.0, 1349 / 1055.0));
  }
}

TEST(AsShotWhite, TheContaxHeaderGivesItsLevels) {
  // The camera's name, reversed, and the levels of red, two greens and blue, big-endian.
  std::vector<uint8_t> header(166, 0);
  std::ranges::copy(std::string_view("ARECOYK"), header.begin() + 0x19);
  const auto put = [&](size_t at, uint32_t level) {
    for (int i = 0; i < 4; ++i) header[at + i] = uint8_t(level >> (24 - 8 * i));
  };
  put(0x3C, 84);
  put(0x40, 64);
  put(0x44, 66);
  put(0x48, 86);
  EXPECT_THAT(MultipliersOf(header), Multipliers(84 / 65.0, 86 / 65.0));
  put(0x3C, 0);
  EXPECT_THAT(MultipliersOf(header), testing::IsEmpty());
}

TEST(AsShotWhite, ACompactKodakTakesTheLevelsOfItsPreset) {
  constexpr uint16_t kTagPrivate = 65024;
  constexpr uint16_t kTagPreset = 0xFA0D;
  constexpr uint16_t kTagFirstPreset = 0xFA25;
  const auto kdc = [](double preset) {
    test::TiffBuilder builder(false);
    test::TiffDirectory kodak;
    kodak.Set(kTagPreset, kTypeByte, {preset});
    for (uint16_t i = 0; i < 6; ++i)
      kodak.Set(kTagFirstPreset + i, kTypeLong, {100000.0 + 1000 * i, 65536, 90000.0 + 1000 * i});
    const uint32_t offset = builder.Add(kodak);
    test::TiffDirectory first;
    first.SetText(kTagMake, "EASTMAN KODAK COMPANY")
        .SetText(kTagModel, "KODAK P850 ZOOM DIGITAL CAMERA")
        .Set(kTagPrivate, kTypeLong, {double(offset)});
    return builder.Finish(first);
  };
  EXPECT_THAT(MultipliersOf(kdc(0)), Multipliers(100000 / 65536.0, 90000 / 65536.0));
  EXPECT_THAT(MultipliersOf(kdc(4)), Multipliers(104000 / 65536.0, 94000 / 65536.0));
}

}  // namespace
