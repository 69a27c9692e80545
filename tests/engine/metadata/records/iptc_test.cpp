/*
 * Checks that an external tool can read IPTC blocks written by dng_iptc, and that blocks from the
 * tool or built by hand parse into the expected fields. The tests fill or parse a dng_iptc, then
 * compare single fields or the whole object. The exchange test needs the exiftool program on the
 * machine.
 */
#include "metadata/records/iptc.h"

#include <gtest/gtest.h>

#include "foundation/core/byte_order.h"
#include "foundation/core/memory.h"
#include "support/files.h"
#include "support/parsed_tiff.h"
#include "support/temporary_folder.h"
#include "support/tiff_builder.h"

namespace {

// Puts the marker 0x1C, the record, the dataset number and a two-byte length before the data. The
// high length byte is fixed at 0, so the data has to stay below 256 bytes.
std::string Dataset(char record, char number, const std::string& data) {
  return std::string{'\x1C', record, number, 0, static_cast<char>(data.size())} + data;
}

dng_iptc Parsed(std::span<const uint8_t> block) {
  dng_iptc iptc;
  iptc.Parse(block);
  return iptc;
}

TEST(Iptc, ExchangesBlocksWithExifTool) {
  dng_iptc ours;
  ours.fTitle = "Ærø";
  ours.fUrgency = 5;
  ours.fKeywords = {"sea", "größe"};
  ours.fCountryCode = "DNK";
  ours.fCountry = "Denmark";
  ours.fDateTimeCreated.ReadIso8601("2019-05-06T10:20:30-03:30");
  const auto block = ours.Spool(DefaultAllocator(), true);
  EXPECT_EQ(block->LogicalSize() % 4, 0U);

  const test::TemporaryFolder folder;
  const std::string path = folder.Path() / "picture.tif";
  const test::Bytes bytes(block->Span().begin(), block->Span().end());
  test::WriteFile(path, test::TiffBuilder().Finish(test::TiffDirectory().SetBytes(kTagIPTC, kTypeUndefined, bytes)));
  EXPECT_EQ(test::RunCommand({"exiftool", "-s3", "-ObjectName", "-Urgency#", "-Keywords", "-DateCreated",
                              "-TimeCreated", "-Country-PrimaryLocationCode", "-Country-PrimaryLocationName", path})
                .output,
            "Ærø\n5\nsea, größe\n2019:05:06\n10:20:30-03:30\nDNK\nDenmark\n");

  test::RunCommand({"exiftool", "-IPTC:By-line=Zoë", "-IPTC:Sub-location=Quay", "-IPTC:Caption-Abstract=Calm", path});
  const test::ParsedTiff file(test::ReadFile(path));
  // The tool has rewritten the file, so the block's offset and count come from a fresh parse.
  const TagLocation stored = file.fInfo.fShared->fIPTC;
  ours.fAuthors = {"Zoë"};
  ours.fLocation = "Quay";
  ours.fDescription = "Calm";
  EXPECT_EQ(Parsed(std::span(file.fBytes).subspan(stored.fOffset, stored.fCount)), ours);
}

TEST(Iptc, TextIsUtf8UnlessTheBlockSpeaksAgainstIt) {
  const std::string title = Dataset(2, 5, "é");
  const auto titleOf = [](const std::string& block) { return Parsed(AsBytes(block)).fTitle.Str(); };
  EXPECT_EQ(titleOf(title), "é");
  // The bytes C3 A9 are é in UTF-8 but Ã© in Latin-1. F6 before an l is not UTF-8, and although it
  // follows the title it changes how the title is read.
  EXPECT_EQ(titleOf(title + Dataset(2, 90, "K\xF6ln")), "Ã©");
  EXPECT_EQ(titleOf(Dataset(1, 90, "\x1B-A") + title), "Ã©");
  EXPECT_EQ(titleOf(Dataset(1, 90, "\x1B%G") + title + Dataset(2, 90, "K\xF6ln")), "é");
}

TEST(Iptc, KeepsWhatPrecedesDamage) {
  std::string block = Dataset(2, 120, "one\r\ntwo\x01  ") + Dataset(2, 25, "") + Dataset(2, 25, "cut short");
  // The last dataset still declares 9 bytes but has only 8.
  block.pop_back();
  const dng_iptc iptc = Parsed(AsBytes(block));
  EXPECT_EQ(iptc.fDescription.Str(), "one\ntwo");
  EXPECT_TRUE(iptc.fKeywords.IsEmpty());
  EXPECT_FALSE(iptc.IsEmpty());
  EXPECT_TRUE(Parsed(AsBytes("rubbish")).IsEmpty());
}

TEST(Iptc, CutsLongTextsBetweenCharacters) {
  dng_iptc iptc;
  // The é takes bytes 2000 and 2001, so a cut after 2000 bytes would split it.
  iptc.fDescription.Set(std::string(1999, 'a') + "é and more");
  EXPECT_EQ(Parsed(iptc.Spool(DefaultAllocator(), false)->Span()).fDescription.Str(), std::string(1999, 'a'));
}

}  // namespace
