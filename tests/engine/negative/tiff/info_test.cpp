/*
 * Checks how a TIFF's directories, maker notes and private data are found, and which files count
 * as valid DNGs. The tests assemble small files in memory with TiffBuilder and TiffDirectory,
 * parse them, and compare the outcome with values worked out by hand. For maker notes and private
 * data, ProbingInfo takes the place of dng_info and collects one made-up tag, which shows both
 * which directory was reached and whether its offsets and byte order were understood. A directory
 * has to be added before the one that points to it, because Add returns the offset to store.
 */
#include <gtest/gtest.h>

#include <functional>

#include "negative/signatures.h"
#include "support/files.h"
#include "support/parsed_tiff.h"
#include "support/raises.h"
#include "support/tiff_builder.h"

using namespace std::string_view_literals;

namespace {

using test::Bytes;
using test::ParsedTiff;
using test::TiffBuilder;
using test::TiffDirectory;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes BytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TiffDirectory Width(double width) { return TiffDirectory().Set(kTagImageWidth, kTypeLong, {width}); }

TEST(TiffStructure, RefusesOtherFiles) {
  // The number 43 belongs to BigTIFF where a classic TIFF has 42, and IM names neither byte order.
  // The last header is sound, but its directory would begin at 8, where the file ends.
  EXPECT_RAISES(kErrorBadFormat, ParsedTiff(TiffBuilder(false, 43).Finish(Width(1))));
  EXPECT_RAISES(kErrorBadFormat, ParsedTiff(BytesOf("IM*\0\x08\0\0\0"sv)));
  EXPECT_RAISES(kErrorEndOfFile, ParsedTiff(BytesOf("II*\0\x08\0\0\0"sv)));
}

// The widths number the directories in the expected order: 1 leads to 2 and 3, and 2 leads to 4.
// Going depth first would give 1, 2, 4, 3.
TEST(TiffStructure, WalksSubDirectoriesBreadthFirstInAnEmbeddedFile) {
  TiffBuilder builder(true);
  const double grandchild = builder.Add(Width(4));
  const double first = builder.Add(Width(2).Set(kTagSubIFDs, kTypeLong, {grandchild}));
  const double second = builder.Add(Width(3));
  // The next offset, 1 << 20, lies beyond the file, so the chain has to end after this one
  // directory without an error.
  const uint32_t chained = builder.Add(Width(5).Set(kTagSubIFDs, kTypeLong, {second}), 1 << 20);
  const Bytes bytes = Bytes(7) + builder.Finish(Width(1).Set(kTagSubIFDs, kTypeLong, {first, second}), chained);

  // Read from where it starts in the whole file, and through a window of the file that keeps its positions.
  for (const bool throughWindow : {false, true}) {
    dng_host host;
    dng_stream file(bytes);
    dng_sub_stream window = file.Window(7, bytes.size() - 7);
    dng_stream& stream = throughWindow ? window : file;
    stream.SetReadPosition(7);
    dng_info info;
    info.Parse(host, stream);
    ASSERT_EQ(info.fIFD.size(), 4U);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(info.fIFD[i]->fImageWidth, i + 1);
    ASSERT_EQ(info.fChainedIFD.size(), 1U);
    EXPECT_EQ(info.fChainedSubIFD[0].at(0)->fImageWidth, 3U);
  }
}

TEST(TiffStructure, RecordsReadTheirValuesThroughWindowsThatEndWithTheValue) {
  Bytes bytes(40);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  dng_stream stream(bytes);
  const TagEntry tag = {.fCode = 1, .fType = kTypeShort, .fCount = 3, .fOffset = 10};
  dng_sub_stream value = TagValueWindow(stream, tag);
  EXPECT_EQ(value.Position(), 10U);
  EXPECT_EQ(value.GetBytes(6), Bytes(bytes.begin() + 10, bytes.begin() + 16));
  EXPECT_RAISES(kErrorEndOfFile, value.Get_uint8());
  EXPECT_RAISES(kErrorEndOfFile, value.SetReadPosition(9));

  // A value or a directory that the file lacks is cut where the file ends, and fails only when it is read.
  dng_sub_stream cut = TagValueWindow(stream, {.fType = kTypeLong, .fCount = 1'000'000'000, .fOffset = 36});
  EXPECT_EQ(cut.GetBytes(4).size(), 4U);
  EXPECT_RAISES(kErrorEndOfFile, cut.Get_uint8());
  // Adding the value's four bytes to this offset would wrap around to 3, so the window's end must
  // not be taken from that sum.
  EXPECT_EQ(TagValueWindow(stream, {.fType = kTypeLong, .fCount = 1, .fOffset = UINT64_MAX}).BytesLeft(), 0U);
  // Length counts from the start of the file, as positions do. With a two-byte count, 12 bytes an
  // entry and a four-byte next offset, 100 entries from 30 would reach 1236 and are cut at 40,
  // while one entry from 8 ends at 26.
  EXPECT_EQ(DirectoryWindow(stream, 30, 100).Length(), 40U);
  EXPECT_EQ(DirectoryWindow(stream, 8, 1).Length(), 8U + 2 + 12 + 4);
}

TEST(TiffStructure, ADirectoryThatLeadsToItselfIsReadOnlySoOften) {
  // The directory lies at 8, right behind the header, and names itself both as its subdirectory
  // and as the next in the chain. Only limits in the reader can end this walk, and the two counts
  // pin them.
  const ParsedTiff file(TiffBuilder().Finish(Width(1).Set(kTagSubIFDs, kTypeLong, {8}), 8));
  EXPECT_EQ(file.fInfo.fIFD.size(), 22U);
  EXPECT_EQ(file.fInfo.fChainedIFD.size(), 10U);
}

TEST(TiffStructure, OneStripMayClaimEveryRow) {
  // The strip claims 4294967295 rows, but its area must be cut to the 6 rows of the image, which
  // makes 6 * 8 * 2 = 96 bytes.
  const ParsedTiff file(TiffBuilder().Finish(test::MinimalDNG().Set(kTagRowsPerStrip, kTypeLong, {UINT32_MAX})));
  const dng_ifd& ifd = file.fInfo.MainIFD();
  EXPECT_TRUE(file.fInfo.IsValidDNG());
  EXPECT_EQ(ifd.TileArea(0, 0), dng_rect(0, 0, 6, 8));
  EXPECT_EQ(ifd.TileByteCount(ifd.TileArea(0, 0)), 96U);
}

TEST(TiffStructure, ChoosesEvenLayoutsForWriting) {
  dng_ifd ifd;
  ifd.fImageWidth = 1000;
  ifd.fImageLength = 600;
  ifd.fSamplesPerPixel = 3;
  ifd.fBitsPerSample[0] = 8;
  // Tiles come out as 304 rows by 256 columns, both multiples of 16. The last tile keeps this full
  // size although it reaches past row 600 and column 1000.
  ifd.FindTileSize(256 * 1024);
  EXPECT_EQ(ifd.TileArea(1, 3), dng_rect(304, 768, 608, 1024));
  // Strips get 96 rows, so the seventh starts at 576 and, unlike a tile, is cut at the image's
  // last row. A full strip has 96 * 3000 = 288000 bytes, so the size passed in is a goal and not a
  // ceiling.
  ifd.FindStripSize(256 * 1024);
  EXPECT_EQ(ifd.TileArea(6, 0), dng_rect(576, 0, 600, 1000));
}

TEST(DngValidity, EachFaultIsNoticed) {
  struct Change {
    uint32_t fCode;
    TagType fType;
    std::vector<double> fValues;
  };
  // Each case pairs the expected verdict with changes to a minimal DNG. Some sit right at a limit:
  // an active area with bottom 6 and right 8 just fits the image of 6 by 8, and right 9 leaves it.
  // Equal black and white levels leave no range between them.
  const std::pair<bool, std::vector<Change>> kCases[] = {
      {true, {}},
      {true, {{kTagImageWidth, kTypeLong, {65000}}}},
      {false, {{kTagImageWidth, kTypeLong, {65001}}}},
      {false, {{kTagNewSubFileType, kTypeLong, {1}}}},
      {false, {{kTagPhotometricInterpretation, kTypeShort, {kPhotometricBlackIsZero}}}},
      {false, {{kTagPhotometricInterpretation, kTypeShort, {kPhotometricLinearRaw}}}},
      {true, {{kTagBitsPerSample, kTypeShort, {12}}}},
      {false, {{kTagBitsPerSample, kTypeShort, {16, 16}}}},
      {false, {{kTagBitsPerSample, kTypeShort, {12}}, {kTagSampleFormat, kTypeShort, {3}}}},
      {true, {{kTagCompression, kTypeShort, {0}}}},
      {false, {{kTagCompression, kTypeShort, {kCompressionLZW}}}},
      {true, {{kTagCompression, kTypeShort, {8}}, {kTagPredictor, kTypeShort, {34893}}}},
      {false, {{kTagCompression, kTypeShort, {8}}, {kTagPredictor, kTypeShort, {3}}}},
      {false, {{kTagRowsPerStrip, kTypeShort, {3}}}},
      {false, {{kTagTileWidth, kTypeShort, {8}}}},
      {false, {{kTagCFAPattern, kTypeByte, {0, 1, 1, 1}}}},
      {false, {{kTagCFAPattern, kTypeByte, {0, 1, 2}}}},
      // A third plane of the second's colour would have no cells of its own.
      {false, {{kTagCFAPlaneColor, kTypeByte, {0, 1, 1}}, {kTagCFAPattern, kTypeByte, {0, 1, 1, 1}}}},
      {false, {{kTagCFALayout, kTypeShort, {10}}}},
      {true, {{kTagActiveArea, kTypeShort, {2, 2, 6, 8}}}},
      {false, {{kTagActiveArea, kTypeShort, {2, 2, 6, 9}}}},
      {false, {{kTagActiveArea, kTypeShort, {2, 2, 6, 8}}, {kTagDNGBackwardVersion, kTypeByte, {1, 0, 0, 0}}}},
      {false, {{kTagLinearizationTable, kTypeShort, {0}}}},
      {false, {{kTagBlackLevelDeltaH, kTypeSRational, {0, 0}}}},
      {false, {{kTagBlackLevel, kTypeShort, {500}}, {kTagWhiteLevel, kTypeShort, {500}}}},
      {false, {{kTagWhiteLevel, kTypeLong, {65536}}}},
      {false, {{kTagDefaultCropOrigin, kTypeRational, {0.5, 0}}}},
      {false, {{kTagDefaultUserCrop, kTypeRational, {0.5, 0, 0.5, 1}}}},
      {true, {{kTagSubTileBlockSize, kTypeShort, {2, 2}}}},
      {false, {{kTagSubTileBlockSize, kTypeShort, {2, 0}}}},
      {false, {{kTagRowInterleaveFactor, kTypeShort, {2}}, {kTagDNGBackwardVersion, kTypeByte, {1, 1, 0, 0}}}},
      {false, {{kTagAnalogBalance, kTypeRational, {1, 0, 1}}}},
  };
  for (size_t i = 0; i < std::size(kCases); ++i) {
    TiffDirectory tags = test::MinimalDNG();
    for (const Change& change : kCases[i].second) tags.Set(change.fCode, change.fType, change.fValues);
    EXPECT_EQ(ParsedTiff(TiffBuilder().Finish(tags)).fInfo.IsValidDNG(), kCases[i].first) << "case " << i;
  }

  const ParsedTiff newer(TiffBuilder().Finish(test::MinimalDNG().Set(kTagDNGVersion, kTypeByte, {1, 5, 0, 0})));
  // A DNG that is too new raises an error instead of giving false, so a caller can tell it from an
  // invalid one.
  EXPECT_RAISES(kErrorUnsupportedDNG, newer.fInfo.IsValidDNG());
}

/// Notes the last of the numbers of every entry with the probe's code, by the directory it came from.
struct ProbingInfo : dng_info {
  static constexpr uint32_t kProbe = 0x77;

  // Other codes go on to dng_info, which follows the directories that hold the probes. The stream
  // must stand at the start of the value, and the value needs at least the four bytes that are
  // read from its end.
  void ParseTag(dng_host& host, dng_stream& stream, const Records& records, const TagEntry& tag) override {
    if (tag.fCode != kProbe) return dng_info::ParseTag(host, stream, records, tag);
    stream.Skip(tag.ByteCount() - 4);
    fFound.emplace_back(tag.fParent, stream.Get_uint32());
  }

  std::vector<std::pair<uint32_t, uint32_t>> fFound;
};

using Found = decltype(ProbingInfo::fFound);

// Two longs take eight bytes, too many for the four of an entry's own value field, so they are
// reached by an offset. Counting that offset from the wrong place, or reading it in the wrong byte
// order, would miss 1234.
const TiffDirectory kProbeDirectory = TiffDirectory().Set(ProbingInfo::kProbe, kTypeLong, {0, 1234});

/// In a little-endian file. `note` is given the offset at which it will lie.
Found ProbeMakerNote(std::string_view make, const std::function<Bytes(uint32_t)>& note) {
  TiffBuilder builder;
  // The Exif directory is added first, so it follows the 8-byte header, and the note follows its
  // count, single entry and next offset. Adding anything before it, or a second entry to it, would
  // make this number wrong.
  constexpr uint32_t kNoteOffset = 8 + 2 + 12 + 4;
  const double exif = builder.Add(TiffDirectory().SetBytes(kTagMakerNote, kTypeUndefined, note(kNoteOffset)));
  const auto first = TiffDirectory().SetText(kTagMake, make).Set(kTagExifIFD, kTypeLong, {exif});
  return ParsedTiff<ProbingInfo>(builder.Finish(first)).fInfo.fFound;
}

TEST(MakerNotes, EachMakersDirectoryIsFoundWithItsOffsetsAndByteOrder) {
  constexpr int32_t kFromFile = -1;
  const struct {
    std::string_view fMake;
    std::string_view fHeader;
    int32_t fOrigin;  ///< Where in the note its offsets count from.
    bool fBigEndian;
    uint32_t fParent;
  } kCases[] = {
      {"Canon", "", kFromFile, false, kParentCanonMakerNote},
      {"SAMSUNG", "", 0, false, kParentSamsungMakerNote},
      {"CASIO COMPUTER CO.", "QVC\0\0\0"sv, 0, false, kParentCasioMakerNote},
      {"", "Nikon\0\2\0\0\0MM\0*\0\0\0\x08"sv, 10, true, kParentNikonMakerNote},
      {"", "FUJIFILM\x0C\0\0\0"sv, 0, false, kParentFujiMakerNote},
      {"", "OLYMPUS\0MM\0\3"sv, 0, true, kParentOlympusMakerNote},
      {"", "OLYMP\0\1\0"sv, kFromFile, false, kParentOlympusMakerNote},
      {"", "LEICA\0\5\0"sv, 0, false, kParentLeicaMakerNote},
      {"", "LEICA\0\2\xFF"sv, kFromFile, false, kParentLeicaMakerNote},
      {"", "AOC\0MM"sv, kFromFile, true, kParentPentaxMakerNote},
      {"", "PENTAX \0MM"sv, 0, true, kParentPentaxMakerNote},
      {"", "Ricoh\0\0\0"sv, kFromFile, true, kParentRicohMakerNote},
  };
  for (const auto& c : kCases) {
    const Found found = ProbeMakerNote(c.fMake, [&](uint32_t noteOffset) {
      const auto start = static_cast<uint32_t>(c.fHeader.size());
      // This is the directory's own place as the maker counts it. An 18-byte header with offsets
      // from byte 10 gives 8, and an empty header with offsets from the start of the file gives
      // 26.
      const uint32_t offset = c.fOrigin == kFromFile ? noteOffset + start : start - c.fOrigin;
      return BytesOf(c.fHeader) + kProbeDirectory.Encode(offset, c.fBigEndian);
    });
    EXPECT_EQ(found, Found({{c.fParent, 1234}})) << c.fMake << c.fHeader;
  }
}

TEST(MakerNotes, OlympusSubDirectories) {
  const Found found = ProbeMakerNote("", [](uint32_t) {
    // The header takes 12 bytes and this directory 2 + 12 + 4 = 18, so the subdirectory begins at
    // 30 in the note.
    const auto top = TiffDirectory().Set(0x2020, kTypeIFD, {30});
    return BytesOf("OLYMPUS\0II\3\0"sv) + top.Encode(12, false) + kProbeDirectory.Encode(30, false);
  });
  EXPECT_EQ(found, Found({{kParentOlympusCameraSettings, 1234}}));
}

TEST(MakerNotes, StrayValuesAndLoopsDoNoHarm) {
  EXPECT_EQ(ProbeMakerNote("Canon", [](uint32_t) { return kProbeDirectory.Encode(1 << 30, false); }), Found());
  EXPECT_EQ(ProbeMakerNote("Mamiya", [](uint32_t at) { return kProbeDirectory.Encode(at, false, at); }).size(), 1U);

  const Found nested = ProbeMakerNote("", [](uint32_t) {
    // An entry of 40 bytes whose value is the directory itself.
    const auto loop = TiffDirectory(kProbeDirectory).Set(1, kTypeUndefined, {8, 0, 0, 0}, 40);
    // The directory and the probe's value take 2 + 2 * 12 + 4 + 8 = 38 bytes, so padding is needed
    // for the claimed 40 to exist.
    return BytesOf("LEICA\0\0\0"sv) + loop.Encode(8, false) + Bytes(8);
  });
  EXPECT_GT(nested.size(), 1U);
}

TEST(PrivateData, OurBlocksAreOfferedInTheirOwnByteOrder) {
  const auto block = [](std::string_view name, const Bytes& contents) {
    // The length does not count the padding byte. Only its lowest byte is filled in, so the
    // contents must stay below 256 bytes.
    return BytesOf(name) + Bytes{0, 0, 0, static_cast<uint8_t>(contents.size())} + contents +
           Bytes(contents.size() % 2);
  };
  // The first block is of an unknown kind and odd size, so finding the second depends on its
  // padding. The second gives the note's former offset, 0x3E8 = 1000, from which its offsets still
  // count. In the third, the entry's fields are big-endian, and only its value 5 follows the II.
  // In the last, an entry of one byte is followed directly by the next.
  const Bytes data = BytesOf(kPrivateDataSignature) + Bytes(1) + block("Odd ", Bytes(5)) +
                     block("MakN", BytesOf("MM\0\0\x03\xE8"sv) + kProbeDirectory.Encode(1000, true)) +
                     block("Leaf", BytesOf("II\0\1\0\x77\0\4\0\0\0\1\5\0\0\0"sv)) +
                     block("CRW ", BytesOf("MM\0\2\x58\x34\0\0\0\1x\0\x77\0\0\0\4\0\0\0\6"sv));
  const ParsedTiff<ProbingInfo> file(
      TiffBuilder().Finish(test::MinimalDNG().SetText(kTagMake, "Sony").SetBytes(kTagDNGPrivateData, kTypeByte, data)));
  EXPECT_EQ(file.fInfo.fFound, Found({{kParentSonyMakerNote, 1234}, {kParentLeafMOS, 5}, {kParentCanonCRW, 6}}));
}

}  // namespace
