/*
 * Saves small pictures as JPEG and reads the results back through other eyes: a separate decoder
 * for the pixels, ExifTool for the tags and the engine's own reader for what survives a round
 * trip. The tests share Export, which turns a picture, optional metadata and a profile into the
 * bytes of a file. Those that follow metadata from a source tag a file with ExifTool, open it,
 * export a picture of another size with its metadata and search the printed tags, so the exiftool
 * command must be installed.
 */
#include "ingest/export/jpeg_export.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "engine/ingest/pictures.h"
#include "foundation/color/color_space.h"
#include "foundation/host/engine_host.h"
#include "foundation/platform/switches.h"
#include "foundation/streams/memory_stream.h"
#include "metadata/records/exif.h"
#include "metadata/xmp/xmp.h"
#include "support/raises.h"
#include "support/temporary_folder.h"

namespace test {
namespace {

using testing::HasSubstr;

// The writer takes an engine image, so the samples are first copied into one of the same area and
// channel count. The file grows in a memory stream, and its bytes are what the caller gets.
// Metadata may be null, as the pixel test passes it, and the profile is empty unless given.
Bytes Export(const BytePicture& picture, const dng_metadata* metadata, std::span<const uint8_t> profile = {},
             const zv_jpeg_export_options& options = {.fQuality = zv_jpeg_quality(12), .fDotsPerInch = 72}) {
  zv_host host;
  const auto image = MakeImage(host, picture.Buffer().Area(), picture.channels, PixelType::kUint8);
  image->Put(picture.Buffer());
  dng_memory_stream stream;
  WriteJPEGWithMetadata(host, stream, *image, options, metadata, profile);
  return stream.AsVector();
}

TEST(JPEGExport, LibjpegReadsThePixels) {
  // Neither 700 nor 333 is a multiple of 8, so the last blocks in both directions are only partly
  // filled by the picture.
  for (const uint32_t channels : {1, 3}) {
    const BytePicture picture = MakeScene(700, 333, channels);
    EXPECT_GT(PSNR(JudgeDecodeJPEG(Export(picture, nullptr)).value(), picture), 42);
  }
  // A JPEG frame stores each side in 16 bits, so 65535 is the longest that fits and 65536 the
  // first that cannot be written.
  EXPECT_RAISES(kErrorTooLargeForJPEG, Export(BytePicture(65536, 1, 1), nullptr));
  // Quality 12, the default of Export, is accepted; 13 raises while the quality value is being
  // constructed, before there is anything to write.
  EXPECT_RAISES(kErrorProgram, zv_jpeg_quality(13));
}

TEST(JPEGExport, ExifToolFindsTheSourceMetadataAndTheNewShape) {
  const TemporaryFolder folder;
  const std::string path = folder / "picture.jpg";
  WriteFile(path, JudgeEncodeJPEG(MakeScene(64, 48)));
  const CommandResult tagged = RunCommand({"exiftool", "-n", "-Make=Acme", "-Model=Box 1", "-ISO=400", "-Orientation=6",
                                           "-ExifImageWidth=64", "-XMP:Title=Harbour", "-IPTC:Keywords=boat", path});
  ASSERT_EQ(tagged.status, 0) << tagged.output;
  const auto source = Open(ReadFile(path));
  EXPECT_EQ(source->Orientation(), dng_orientation::kRotate90CW);
  EXPECT_EQ(source->ISOSpeedRating(), 400u);

  // The saved picture is 24 by 32 where the source was 64 by 48, so a width carried over by
  // mistake shows up as 64 in the tags.
  const Bytes saved = Export(MakeScene(24, 32), &source->Metadata(), dng_space_sRGB::Get().ICCProfile());
  WriteFile(path, saved);
  // With -a ExifTool also prints repeated tags, so a stale copy cannot hide behind a fresh one.
  // The -n gives plain numbers, such as 1 for the orientation, and -G with -args puts the group
  // before the name, which is the form of the strings below.
  const std::string tags = RunCommand({"exiftool", "-n", "-a", "-G", "-args", "-all", path}).output;
  // The keyword was tagged in the IPTC alone, yet is also expected as the subject in the XMP. The
  // orientation is written without a group, so a match in whichever group holds it will do.
  for (const char* tag : {"-EXIF:Make=Acme", "-EXIF:Model=Box 1", "-EXIF:ISO=400", "-EXIF:ColorSpace=1",
                          "-EXIF:XResolution=72", "-XMP:Title=Harbour", "-XMP:Subject=boat", "-IPTC:Keywords=boat",
                          ":Orientation=1", "-File:ImageWidth=24", "-ICC_Profile:ProfileDescription=sRGB"}) {
    EXPECT_THAT(tags, HasSubstr(tag));
  }
  // Warning is the tag in which ExifTool reports a structure that it finds damaged.
  for (const char* stale : {"Orientation=6", "Width=64", "Warning"}) EXPECT_THAT(tags, Not(HasSubstr(stale)));
  EXPECT_EQ(Open(saved)->Orientation(), dng_orientation::kNormal);
}

TEST(JPEGExport, ACaptureTimeKeepsTheZoneThatTheCameraRecordedAndOtherwiseTakesTheComputersZone) {
  // The value is copied into a string because the pointer from getenv may no longer hold once
  // setenv changes the variable.
  const std::optional<std::string> zone = std::getenv("TZ") ? std::optional(std::getenv("TZ")) : std::nullopt;
  // This rule puts the computer 5 hours behind UTC, and 4 from the second Sunday of March to the
  // first of November. The test date of 6 May therefore falls at -04:00, whatever the zone of the
  // machine.
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  tzset();
  // As in the editor, where a time of no zone is taken for one of the computer's.
  const bool started = EngineStartedSwitch();
  SetEngineStartedSwitch(true);
  const TemporaryFolder folder;
  const std::string path = folder / "picture.jpg";
  // As a camera writes its offsets: ASCII, seven bytes with the null.
  const std::vector<std::string> dates = {"exiftool", "-overwrite_original", "-DateTimeOriginal=2024:05:06 14:38:01",
                                          "-CreateDate=2024:05:06 14:38:01", "-ModifyDate=2024:05:06 14:38:01"};
  const std::vector<std::string> zones = {"-OffsetTimeOriginal=+02:00", "-OffsetTimeDigitized=+02:00",
                                          "-OffsetTime=+02:00"};
  // As many programs copy the dates into the XMP: without a zone.
  const std::vector<std::string> xmpDates = {"-XMP-exif:DateTimeOriginal=2024:05:06 14:38:01",
                                             "-XMP-xmp:CreateDate=2024:05:06 14:38:01",
                                             "-XMP-xmp:ModifyDate=2024:05:06 14:38:01"};
  struct Case {
    bool recorded;
    std::vector<std::string> xmp;
    std::string original;                         ///< The capture's time and zone.
    std::string digitized;                        ///< The same of the digitizing.
    std::string originalOffset, digitizedOffset;  ///< Empty where the saved EXIF may hold none.
  };
  const Case kCases[] = {
      {true, {}, "14:38:01+02:00", "14:38:01+02:00", "+02:00", "+02:00"},
      {false, {}, "14:38:01-04:00", "14:38:01-04:00", "", ""},
      {true, xmpDates, "14:38:01+02:00", "14:38:01+02:00", "+02:00", "+02:00"},
      {false, xmpDates, "14:38:01-04:00", "14:38:01-04:00", "", ""},
      // A capture time edited in the XMP holds, and its zone is nobody's.
      {true, {"-XMP-exif:DateTimeOriginal=2024:05:06 15:00:00"}, "15:00:00-04:00", "14:38:01+02:00", "", "+02:00"},
      // As does a zone that the XMP gives.
      {true,
       {"-XMP-exif:DateTimeOriginal=2024:05:06 14:38:01+03:00"},
       "14:38:01+03:00",
       "14:38:01+02:00",
       "+03:00",
       "+02:00"},
      // A copy to the minute is the same moment, and keeps the seconds and the zone of the camera's.
      {true, {"-XMP-exif:DateTimeOriginal=2024:05:06 14:38"}, "14:38:01+02:00", "14:38:01+02:00", "+02:00", "+02:00"},
      // The zone of a copy of the same moment is recorded where the camera recorded none.
      {false,
       {"-XMP-exif:DateTimeOriginal=2024:05:06 14:38:01+09:00"},
       "14:38:01+09:00",
       "14:38:01-04:00",
       "+09:00",
       ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.recorded << " " << testing::PrintToString(c.xmp));
    // The file is written anew for each case, so no tag of the previous one is left in it.
    WriteFile(path, JudgeEncodeJPEG(MakeScene(64, 48)));
    std::vector<std::string> tagging = dates;
    if (c.recorded) tagging.insert(tagging.end(), zones.begin(), zones.end());
    tagging.insert(tagging.end(), c.xmp.begin(), c.xmp.end());
    tagging.push_back(path);
    ASSERT_EQ(RunCommand(tagging).status, 0);
    if (c.recorded) {
      // Tag 0x9011 is OffsetTimeOriginal. Without it a case that counts on a recorded zone would
      // have nothing to keep, so the case stops here if the source lacks it.
      ASSERT_THAT(RunCommand({"exiftool", "-v3", path}).output, HasSubstr("Tag 0x9011 (7 bytes, string[7])"));
    }

    // The negative from Open is a temporary that lives to the end of this statement, which keeps
    // the pointer to its metadata valid during the export. The old file is read before the new one
    // replaces it.
    WriteFile(path, Export(MakeScene(24, 32), &Open(ReadFile(path))->Metadata()));
    const std::string tags = RunCommand({"exiftool", "-a", "-G1", "-args", "-time:all", path}).output;
    // An EXIF date holds no zone, so the first 8 characters are compared there: 14:38:01 out of
    // 14:38:01+02:00. The newline at the end keeps a longer value from passing.
    const std::string expected[] = {"-ExifIFD:DateTimeOriginal=2024:05:06 " + c.original.substr(0, 8) + "\n",
                                    "-XMP-xmp:CreateDate=2024:05:06 " + c.digitized + "\n",
                                    "-IPTC:DateCreated=2024:05:06\n", "-IPTC:TimeCreated=" + c.original + "\n",
                                    "-IPTC:DigitalCreationTime=" + c.digitized + "\n"};
    for (const std::string& tag : expected) EXPECT_THAT(tags, HasSubstr(tag));
    // The time of the save is the computer's.
    EXPECT_THAT(tags, testing::ContainsRegex("-XMP-xmp:ModifyDate=[0-9: ]+-0[45]:00\n"));
    for (const auto& [name, offset] :
         {std::pair("OffsetTimeOriginal", c.originalOffset), std::pair("OffsetTimeDigitized", c.digitizedOffset)}) {
      if (offset.empty()) {
        // The bare name is searched, without a group, so the offset must be absent from the whole
        // listing.
        EXPECT_THAT(tags, Not(HasSubstr(name)));
      } else {
        EXPECT_THAT(tags, HasSubstr(std::string("-ExifIFD:") + name + "=" + offset + "\n"));
      }
    }
    // OffsetTime belongs to the modification date, which is now the time of the save. It follows
    // the computer, at -04:00 or -05:00 by the season in which the test runs, and is expected only
    // where the source had offsets.
    if (c.recorded) {
      EXPECT_THAT(tags, testing::ContainsRegex("-ExifIFD:OffsetTime=-0[45]:00\n"));
    } else {
      EXPECT_THAT(tags, Not(HasSubstr("-ExifIFD:OffsetTime=")));
    }
  }
  SetEngineStartedSwitch(started);
  // A variable that was not set is removed again rather than set to an empty string, which would
  // mean something else. The tzset call comes after, since it reads TZ.
  zone ? setenv("TZ", zone->c_str(), 1) : unsetenv("TZ");
  tzset();
}

TEST(JPEGExport, OversizedMetadataIsSplitOrShortened) {
  zv_host host;
  dng_metadata metadata(host);
  // A JPEG segment gives its length in 16 bits, so 150000 characters fit in no single one. The
  // nickname must come back whole from the XMP; for the EXIF the test asks that the make survives
  // beside the long comment.
  const std::string essay(150000, 'x');
  metadata.GetExif()->fMake = "Acme";
  metadata.GetExif()->fUserComment.Set(essay);
  metadata.SynchronizeMetadata();
  metadata.XMP().Set(kNamespaceXMP, "Nickname", essay);

  const auto reopened = Open(Export(MakeScene(8, 8), &metadata));
  EXPECT_EQ(reopened->CameraMake(), "Acme");
  EXPECT_EQ(reopened->GetXMP().GetString(kNamespaceXMP, "Nickname").value().Length(), essay.size());

  // Both kinds of block are switched off, and the raw bytes are searched for the make, so it may
  // not turn up in another block either.
  const Bytes bare = Export(MakeScene(8, 8), &metadata, {}, {.fWriteXMP = false, .fWriteEXIF = false});
  EXPECT_THAT(std::string(AsText(bare)), Not(HasSubstr("Acme")));
}

}  // namespace
}  // namespace test
