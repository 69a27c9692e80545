// Maker notes built here, for the makes whose notes no sample holds, and damaged ones.

#include <gmock/gmock.h>

#include <string_view>
#include <utility>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "raw/file_info.h"

namespace {

using testing::ElementsAre;

struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint32_t value;  ///< Inline: a count of values that fits in four bytes.
};

void Put(std::vector<uint8_t>& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutDirectory(std::vector<uint8_t>& bytes, const std::vector<Entry>& entries) {
  Put(bytes, static_cast<uint32_t>(entries.size()), 2);
  for (const Entry& entry : entries) {
    Put(bytes, entry.tag, 2);
    Put(bytes, entry.type, 2);
    Put(bytes, entry.count, 4);
    Put(bytes, entry.value, 4);
  }
  Put(bytes, 0, 4);
}

/// A little-endian TIFF whose EXIF data hold a maker note: its header, then a directory of entries with inline values.
std::vector<uint8_t> FileWithNote(std::string_view make, std::string_view header, const std::vector<Entry>& note) {
  constexpr uint32_t kExifIFD = 8 + 2 + 2 * 12 + 4;
  constexpr uint32_t kMake = kExifIFD + 2 + 12 + 4;
  const auto makeLength = static_cast<uint32_t>(make.size() + 1);
  const uint32_t noteOffset = kMake + makeLength;
  const auto noteLength = static_cast<uint32_t>(header.size() + 2 + 12 * note.size() + 4);

  std::vector<uint8_t> bytes = {'I', 'I'};
  Put(bytes, 42, 2);
  Put(bytes, 8, 4);
  PutDirectory(bytes, {{271, 2, makeLength, kMake}, {34665, 4, 1, kExifIFD}});
  PutDirectory(bytes, {{37500, 7, noteLength, noteOffset}});
  bytes.insert(bytes.end(), make.begin(), make.end());
  bytes.push_back(0);
  bytes.insert(bytes.end(), header.begin(), header.end());
  PutDirectory(bytes, note);
  return bytes;
}

const zv_shared& Parse(const std::vector<uint8_t>& file, zv_host& host, zv_info& info) {
  dng_stream stream(file.data(), file.size());
  info.Parse(host, stream);
  info.PostParse(host);
  return info.Shared();
}

constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint16_t kUndefined = 7;

TEST(MakerNotes, OlympusEntriesGiveTheirValues) {
  using namespace std::string_view_literals;
  const auto file = FileWithNote("OLYMPUS IMAGING CORP.", "OLYMP\0\1\0"sv,
                                 {{0x0600, kShort, 2, 64 | 65 << 16},
                                  {0x0611, kShort, 2, 12 | 12 << 16},
                                  {0x0612, kShort, 1, 8},
                                  {0x0614, kLong, 1, 4608},
                                  {0x0620, kShort, 1, 2},
                                  {0x0641, kShort, 1, 77},
                                  {0x0651, kShort, 1, 99},
                                  {0x0805, kShort, 2, 100 | 4000 << 16},
                                  {0x150D, kShort, 1, 1}});
  zv_host host;
  zv_info info;
  const zv_olympus_values& olympus = Parse(file, host, info).fOlympus;
  EXPECT_THAT(olympus.fBlackLevels, ElementsAre(64, 65, 0, 0));
  EXPECT_THAT(olympus.fValidBits, ElementsAre(12, 12));
  EXPECT_EQ(olympus.fCropLeft, 8u);
  EXPECT_EQ(olympus.fCropWidth, 4608u);
  EXPECT_EQ(olympus.fPackingMode, 2u);
  EXPECT_EQ(olympus.fCodingParameters[1], 77);
  EXPECT_EQ(olympus.fCodingParameters[11], 99);
  EXPECT_THAT(olympus.fLevels, ElementsAre(100, 4000));
  EXPECT_TRUE(olympus.fLateralColorOff);
}

TEST(MakerNotes, PentaxEntriesGiveTheirValues) {
  using namespace std::string_view_literals;
  // The range expansion as the K-3 II writes it, four bytes of no type, 01 02 00 00 when it is on. Its pixel-shift
  // record, 140 bytes, is in the PEF files of the reader's tests.
  const auto file =
      FileWithNote("PENTAX Corporation", "AOC\0II"sv, {{0x0069, kUndefined, 4, 0x0201}, {0x007E, kLong, 1, 15000}});
  zv_host host;
  zv_info info;
  const zv_pentax_values& pentax = Parse(file, host, info).fPentax;
  EXPECT_TRUE(pentax.fDynamicRange);
  EXPECT_EQ(pentax.fWhiteLevel, 15000u);
}

TEST(MakerNotes, HasselbladEntriesGiveTheirValues) {
  const auto file =
      FileWithNote("Hasselblad", "", {{17, kLong, 1, 12}, {22, kLong, 1, 4}, {27, kShort, 2, 40 | 9000 << 16}});
  zv_host host;
  zv_info info;
  const zv_hasselblad_values& hasselblad = Parse(file, host, info).fHasselblad;
  EXPECT_EQ(hasselblad.fModelCode, 12u);
  EXPECT_EQ(hasselblad.fCoatingCode, 4u);
  EXPECT_THAT(hasselblad.fNoiseStripSize, ElementsAre(40, 9000));
  EXPECT_FALSE(hasselblad.fCalibration.IsPresent());
}

/// A Canon maker note of one colour record of 16-bit fields, as SHORTs or as UNDEFINED bytes: its version in the first
/// field, then `field(i)` in each field i.
template <class Field>
std::vector<uint8_t> FileWithColorData(uint16_t type, uint32_t count, int16_t version, Field field) {
  Entry entry{0x4001, type, count, 0};
  entry.value = static_cast<uint32_t>(FileWithNote("Canon", "", {entry}).size());
  std::vector<uint8_t> file = FileWithNote("Canon", "", {entry});
  Put(file, static_cast<uint16_t>(version), 2);
  const uint32_t fields = type == kUndefined ? count / 2 : count;
  for (uint32_t i = 1; i < fields; ++i) Put(file, field(i), 2);
  return file;
}

std::vector<uint8_t> FileWithColorData(uint16_t type, uint32_t count, int16_t version) {
  return FileWithColorData(type, count, version, [](uint32_t i) { return 1000 + i; });
}

TEST(MakerNotes, CanonColourRecordsOfEveryLayoutGiveTheirLevels) {
  // Where ExifTool finds the levels as shot, as measured and of daylight, the blacks and the white in a record of
  // each count and version; 0 where it finds none.
  // The EOS bodies write SHORTs; the PowerShots and the EOS M bodies of versions -3 and -4 write the record's 2560
  // fields as 5120 bytes of no type.
  struct Case {
    uint16_t type;
    uint32_t count;
    int16_t version;
    uint32_t asShot, measured, daylight, blacks, white;
  };
  const Case cases[] = {
      {kShort, 582, 0, 25, 0, 35, 0, 0},
      {kShort, 653, 0, 34, 0, 39, 0, 0},
      {kShort, 796, 1, 63, 73, 78, 196, 0},
      {kShort, 674, 2, 63, 73, 83, 0, 0},
      {kShort, 1346, 4, 63, 73, 83, 692, 697},
      {kShort, 1338, 7, 63, 73, 83, 715, 720},
      {kShort, 1251, 9, 63, 73, 83, 719, 724},
      {kUndefined, 5120, -3, 71, 81, 91, 264, 0},
      {kUndefined, 5120, -4, 71, 87, 103, 333, 1386},
      {kShort, 1273, 10, 63, 73, 103, 479, 484},
      {kShort, 1312, 10, 63, 73, 128, 504, 509},
      {kShort, 1506, 11, 63, 73, 128, 728, 733},
      {kShort, 1353, 14, 63, 73, 133, 556, 561},
      {kShort, 1560, 12, 63, 73, 133, 778, 783},
      {kShort, 1820, 16, 71, 81, 136, 329, 797},
      {kShort, 3656, 33, 85, 95, 150, 343, 811},
      {kShort, 3973, 48, 105, 115, 205, 363, 641},
      // A version that no body of the layout writes: its levels, but no blacks or white.
      {kShort, 1312, 12, 63, 73, 128, 0, 0},
      // A record of SHORTs moved into an entry of its bytes is told by its fields.
      {kUndefined, 2 * 1820, 16, 71, 81, 136, 329, 797},
  };
  // Field i holds 1000 + i: red, the greens and blue of levels at k are 1000 + k to 1003 + k.
  const auto greenOver = [](uint32_t k, uint32_t colour) { return (2003.0 + 2 * k) / 2 / (1000 + k + colour); };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " of type " << c.type << ", version " << c.version);
    zv_host host;
    zv_info info;
    const zv_shared& shared = Parse(FileWithColorData(c.type, c.count, c.version), host, info);
    const zv_canon_values& canon = shared.fCanon;
    ASSERT_EQ(shared.fAsShotNeutral.Count(), 3u);
    EXPECT_DOUBLE_EQ(shared.fAsShotNeutral[0], greenOver(c.asShot, 0));
    EXPECT_DOUBLE_EQ(shared.fAsShotNeutral[2], greenOver(c.asShot, 3));
    EXPECT_DOUBLE_EQ(canon.fRawBalanceRed, c.measured == 0 ? 0 : greenOver(c.measured, 0));
    EXPECT_DOUBLE_EQ(canon.fDaylightBlue, 1 / greenOver(c.daylight, 3));
    const auto field = [&](uint32_t index, uint32_t i) { return index == 0 ? 0 : 1000 + index + i; };
    EXPECT_THAT(canon.fBlackLevels,
                ElementsAre(field(c.blacks, 0), field(c.blacks, 1), field(c.blacks, 2), field(c.blacks, 3)));
    EXPECT_EQ(canon.fWhiteLevel, field(c.white, 0));
  }
  // A record of a known count but an unknown version, and one of an unknown count, give nothing.
  for (const auto& [count, version] : {std::pair<uint32_t, int16_t>{5120, -2}, {1000, 10}}) {
    zv_host host;
    zv_info info;
    const zv_shared& shared = Parse(FileWithColorData(kShort, count, version), host, info);
    EXPECT_EQ(shared.fAsShotNeutral.Count(), 0u) << count;
    EXPECT_EQ(shared.fCanon.fDaylightRed, -1) << count;
  }
}

TEST(MakerNotes, APowerShotS90sColourRecordGivesItsBalanceAndBlacks) {
  // The camera writes "undef[5120]" of version -3, whose levels as shot ExifTool reads as 1.7177 and 2.0862 of green.
  constexpr uint32_t kAsShot = 71;
  constexpr uint32_t kBlacks = 264;
  const uint16_t asShot[] = {1718, 1000, 1000, 2086};
  const uint16_t blacks[] = {127, 128, 127, 129};
  const auto field = [&](uint32_t i) -> uint16_t {
    if (i >= kAsShot && i < kAsShot + 4) return asShot[i - kAsShot];
    if (i >= kBlacks && i < kBlacks + 4) return blacks[i - kBlacks];
    return 0;
  };
  const auto file = FileWithColorData(kUndefined, 5120, -3, field);
  zv_host host;
  zv_info info;
  const zv_shared& shared = Parse(file, host, info);
  ASSERT_EQ(shared.fAsShotNeutral.Count(), 3u);
  EXPECT_NEAR(1 / shared.fAsShotNeutral[0], 1.7177, 5e-4);
  EXPECT_NEAR(1 / shared.fAsShotNeutral[2], 2.0862, 5e-4);
  EXPECT_THAT(shared.fCanon.fBlackLevels, ElementsAre(127, 128, 127, 129));
}

TEST(MakerNotes, AnEntryPastItsNoteLeavesItsValuesAndTheRestOfTheNote) {
  // The colour record lies far beyond the file; the entry after it is still read.
  const auto file = FileWithNote("Canon", "", {{0x4001, kUndefined, 1164, 0x7FFFFFF0}, {0x0081, kLong, 1, 1234}});
  zv_host host;
  zv_info info;
  const zv_shared& shared = Parse(file, host, info);
  EXPECT_EQ(shared.fCanon.fDaylightRed, -1);
  EXPECT_EQ(shared.fAsShotNeutral.Count(), 0u);
  EXPECT_EQ(shared.fCanon.fRawDataOffset, 1234u);
}

}  // namespace
