/*
 * Compares this XMP code with an external exiftool process, which serves as writer in one
 * direction and as reader in the other. The first test parses a file made by the tool and expects
 * the same tags from the tool after serialisation. The second lets the tool write EXIF and IPTC
 * into a picture, synchronises both into the XMP and checks the resulting tags. The fixture's
 * folder and XMP object carry the data between these steps, and exiftool and convert must be
 * installed.
 */
#include <gmock/gmock.h>

#include "engine/metadata/xmp/packets.h"
#include "foundation/host/host.h"
#include "foundation/streams/file_stream.h"
#include "metadata/records/iptc.h"
#include "metadata/xmp/xmp.h"
#include "negative/tiff/info.h"
#include "support/files.h"
#include "support/temporary_folder.h"

namespace {

using Arguments = std::vector<std::string>;

class XMPAndExifTool : public testing::Test {
 protected:
  // Takes the arguments by value because it puts the program name first and the file last. A
  // failing command is recorded as a test failure, yet its output is still returned.
  static std::string ExifTool(Arguments arguments, const std::filesystem::path& file) {
    arguments.insert(arguments.begin(), {"exiftool", "-q"});
    arguments.push_back(file);
    const test::CommandResult result = test::RunCommand(arguments);
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
  }

  /// One line for each tag, as -Group:Tag=value.
  static std::string Tags(Arguments wanted, const std::filesystem::path& file) {
    // Sorting makes the listing independent of the order of properties in the packet, and -struct
    // keeps nested values whole. The toolkit tag is excluded because it names the writer and would
    // differ between the two files.
    wanted.insert(wanted.begin(), {"-args", "-G1", "-sort", "-struct", "-n", "--XMPToolkit"});
    return ExifTool(wanted, file);
  }

  // The path is the same for both forms, so the tags of one have to be read before the next is
  // written.
  std::filesystem::path Written(bool compact) const {
    test::WriteFile(fFolder / "ours.xmp", fXMP.Serialize({.fAsPacket = true, .fCompact = compact})->Span());
    return fFolder / "ours.xmp";
  }

  test::TemporaryFolder fFolder;
  dng_host fHost;
  dng_xmp fXMP{DefaultAllocator()};
};

TEST_F(XMPAndExifTool, WhatItWritesSurvivesParsingAndSerialising) {
  const auto theirs = fFolder / "theirs.xmp";
  ExifTool(
      {"-XMP-dc:Title=Harbour <&> \"dawn\"", "-XMP-dc:Title-de=Hafen früh", "-XMP-dc:Subject=海", "-XMP-dc:Subject=😀",
       "-XMP-dc:Creator=Zoë", "-XMP-dc:Creator=Ann", "-XMP-xmp:Rating=4", "-XMP-exif:Flash={Fired=True,Mode=On}",
       "-XMP-iptcExt:LocationShown={City=Ghent,LocationName-nl=Graslei}", "-XMP-iptcCore:Location=Quay",
       "-XMP-mwg-rs:RegionInfo={RegionList=[{Name=Ann,Area={X=0.5,Y=0.25}}]}", "-XMP-GPano:PoseHeadingDegrees=90",
       "-XMP-xmpMM:History={Action=saved}", "-XMP-xmpMM:DerivedFrom={DocumentID=d}", "-XMP-xmpRights:Marked=True",
       "-XMP-aux:Lens=Zoom", "-XMP-exifEX:LensMake=Maker", "-XMP-tiff:Make=Maker", "-XMP-xmpDM:Album=Trip"},
      theirs);
  const std::string expected = Tags({"-XMP:all"}, theirs);
  // Guards the comparison below, which would also succeed if neither file held any tags.
  ASSERT_THAT(expected, testing::HasSubstr("-XMP-dc:Title-de=Hafen früh\n"));

  fXMP.Parse(fHost, test::ReadFile(theirs));
  for (const bool compact : {false, true}) EXPECT_EQ(Tags({"-XMP:all"}, Written(compact)), expected);
  // Had any of these URIs been wrong, the packet's own would have passed through as an unknown one.
  for (const auto ns :
       {kNamespaceDC, kNamespaceXMP, kNamespaceXMPRights, kNamespaceXMPMM, kNamespaceXMPDM, kNamespaceTIFF,
        kNamespaceEXIF, kNamespaceExifEX, kNamespaceAux, kNamespaceIPTCCore, kNamespaceIPTCExt}) {
    EXPECT_TRUE(fXMP.HasNameSpace(ns)) << ns;
  }
  // These two namespaces belong to fields inside structures, so they are checked by looking up a
  // field.
  EXPECT_EQ(fXMP.GetStructField(kNamespaceXMPMM, "History[1]", kNamespaceStEvt, "action"), "saved");
  EXPECT_EQ(fXMP.GetStructField(kNamespaceXMPMM, "DerivedFrom", kNamespaceStRef, "documentID"), "d");
}

TEST_F(XMPAndExifTool, ItsEXIFAndIPTCReadTheSameOnceSynchronised) {
  const auto picture = fFolder / "picture.tif";
  ASSERT_EQ(test::RunCommand({"convert", "-size", "1x1", "xc:gray", picture}).status, 0);
  ExifTool({"-overwrite_original",
            "-n",
            "-EXIF:Make=Maker",
            "-EXIF:Artist=Ann; Zoë",
            "-EXIF:ExposureTime=0.004",
            "-EXIF:FNumber=5.6",
            "-EXIF:ISO=800",
            "-EXIF:ExposureCompensation=-0.5",
            "-EXIF:FocalLength=35",
            "-EXIF:Flash=25",
            "-EXIF:DateTimeOriginal=2019:05:06 10:20:30",
            "-GPS:GPSLatitude=48.85625",
            "-GPS:GPSLatitudeRef=S",
            "-GPS:GPSLongitude=2.29",
            "-GPS:GPSLongitudeRef=W",
            "-GPS:GPSAltitude=35.5",
            "-GPS:GPSDateStamp=2019:05:06",
            "-GPS:GPSTimeStamp=08:20:30",
            "-IPTC:CodedCharacterSet=\x1B%G",
            "-IPTC:Keywords=sea",
            "-IPTC:Keywords=café",
            "-IPTC:ObjectName=Harbour",
            "-IPTC:Sub-location=Quay",
            "-IPTC:DigitalCreationDate=2019:05:07",
            "-IPTC:DigitalCreationTime=11:00:00+02:00"},
           picture);

  dng_file_stream stream(picture.c_str());
  dng_info info;
  info.Parse(fHost, stream);
  dng_iptc iptc;
  // The IPTC block arrives as raw bytes from the tool, while the EXIF above is read from the
  // picture by dng_info.
  iptc.Parse(test::BytesOf(ExifTool({"-b", "-IPTC"}, picture)));
  // The XMP is still empty here, so XMP winning a conflict keeps no IPTC value out.
  fXMP.SyncIPTC(iptc, kSyncXMPWins);
  fXMP.SyncExif(*info.fExif);

  const std::string tags = Tags({"-XMP:all"}, Written(/*compact=*/true));
  // Flash 25 is 16 + 8 + 1: bit 0 says that it fired and bits 3 and 4 give mode 3. The references
  // S and W turn the coordinates negative, the semicolon splits the artist into two creators, and
  // the GPS date and time join into one UTC value. Most entries end in a line break so that a
  // longer value cannot match; DateTimeOriginal has none, so text may follow its seconds.
  for (const char* line :
       {"tiff:Make=Maker\n", "dc:Creator=[Ann,Zoë]\n", "exif:ExposureTime=0.004\n", "exif:FNumber=5.6\n",
        "exif:ISO=[800]\n", "exif:ExposureCompensation=-0.5\n", "exif:FocalLength=35\n",
        "exif:Flash={Fired=True,Function=False,Mode=3,RedEyeMode=False,Return=0}\n",
        "exif:DateTimeOriginal=2019:05:06 10:20:30", "exif:GPSLatitude=-48.85625\n", "exif:GPSLongitude=-2.29\n",
        "exif:GPSAltitude=35.5\n", "exif:GPSDateTime=2019:05:06 08:20:30Z\n", "dc:Subject=[sea,café]\n",
        "dc:Title=Harbour\n", "iptcCore:Location=Quay\n", "xmp:CreateDate=2019:05:07 11:00:00+02:00\n"}) {
    EXPECT_THAT(tags, testing::HasSubstr(std::string("-XMP-") + line));
  }
}

}  // namespace
