/*
 * Checks that Exif metadata is read correctly from three sources: files written by ExifTool, small
 * TIFFs built in memory, and plain camera text. The first two go through the full TIFF parser
 * before the resulting record is inspected. Several cases also pin precedence, where a value
 * derived from another tag or found later must not replace one already present.
 */
#include "metadata/records/exif.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/parsed_tiff.h"
#include "support/raises.h"
#include "support/temporary_folder.h"
#include "support/tiff_builder.h"

using namespace std::string_view_literals;

namespace {

using test::TiffDirectory;

// The record is returned by value because the parsed TIFF that owns it is a temporary, gone when
// this statement ends.
dng_exif ExifOf(const TiffDirectory& tags) { return *test::ParsedTiff(test::TiffBuilder().Finish(tags)).fInfo.fExif; }

// The parameter is the byte order mark handed to ExifTool, so each expectation must hold for both
// II and MM files.
class ExifFromExifTool : public testing::TestWithParam<std::string> {};

TEST_P(ExifFromExifTool, ReadsEqual) {
  const test::TemporaryFolder folder;
  const std::string path = folder.Path() / "camera.exif";
  // With -n, ExifTool takes plain numbers instead of its formatted values. The ISO tag is 16 bits
  // wide, so 65535 is its ceiling, and the true speed of 102400 has to come from the recommended
  // exposure index.
  const auto result = test::RunCommand({"exiftool",
                                        "-n",
                                        "-ExifByteOrder=" + GetParam(),
                                        "-Make=Köhler ",
                                        "-Copyright=Ann\nBob",
                                        "-UserComment=Ça va ☀",
                                        "-ExposureTime=0.004",
                                        "-FNumber=2.8",
                                        "-ISO=65535",
                                        "-SensitivityType=2",
                                        "-RecommendedExposureIndex=102400",
                                        "-ExposureCompensation=-0.5",
                                        "-DateTimeOriginal=2019:05:06 10:20:30",
                                        "-SubSecTimeOriginal=07",
                                        "-ExifVersion=0231",
                                        "-LensInfo=24 70 0 0",
                                        "-LensModel=Zoom",
                                        "-GPSLatitude=48.8575",
                                        "-GPSLatitudeRef=S",
                                        "-GPSAltitude=35.5",
                                        "-InteropIndex=R98",
                                        "-ImageUniqueID=000102030405060708090a0b0c0d0e0f",
                                        path});
  // A fatal assertion, because without ExifTool's output there is no file to parse below.
  ASSERT_EQ(result.status, 0) << result.output;
  // This object must stay in scope, since the reference taken next points into it.
  const test::ParsedTiff file(test::ReadFile(path));
  const dng_exif& exif = *file.fInfo.fExif;

  EXPECT_EQ(file.fInfo.fBigEndian, GetParam() == "MM");
  EXPECT_EQ(exif.fMake.Str(), "Köhler");
  EXPECT_EQ(exif.fCopyright.Str(), "Ann\nBob");
  EXPECT_EQ(exif.fUserComment.Str(), "Ça va ☀");
  EXPECT_EQ(exif.fExposureTime, dng_urational(1, 250));
  EXPECT_EQ(exif.fFNumber, dng_urational(28, 10));
  // No aperture value was written, so it is derived from the f-number: 2 * log2(2.8) = 2.970854.
  EXPECT_NEAR(exif.fApertureValue.As_real64(), 2.970854, 1e-6);
  EXPECT_EQ(exif.fISOSpeedRatings[0], 102400U);
  EXPECT_EQ(exif.fExposureBiasValue.As_real64(), -0.5);
  EXPECT_EQ(exif.fDateTimeOriginal.fDateTime, (dng_date_time{2019, 5, 6, 10, 20, 30}));
  EXPECT_EQ(exif.fDateTime.fSubseconds.Str(), "07");
  EXPECT_TRUE(exif.HasVersion0230OrLater());
  EXPECT_EQ(exif.fLensInfo[1].As_real64(), 70);
  // A zero in the lens information reads as an unknown aperture, not as a real value.
  EXPECT_FALSE(exif.fLensInfo[2].IsValid());
  EXPECT_TRUE(exif.fLensNameWasReadFromExif);
  EXPECT_EQ(exif.fGPSLatitudeRef.Str(), "S");
  // 0.8575 degrees is 51.45 minutes, and 0.45 minutes is 27 seconds. The hemisphere is held only
  // in the reference, so the degrees stay positive.
  EXPECT_EQ(exif.fGPSLatitude, (Sexagesimal{{{48, 1}, {51, 1}, {27, 1}}}));
  EXPECT_EQ(exif.fGPSAltitude.As_real64(), 35.5);
  EXPECT_EQ(exif.fGPSVersionID >> 24, 2U);
  EXPECT_EQ(exif.fInteroperabilityIndex.Str(), "R98");
  EXPECT_EQ(exif.fImageUniqueID.data[15], 15);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ExifFromExifTool, testing::Values("II", "MM"));

TEST(Exif, ExposureTimesReadAsCamerasAreMarked) {
  // The flag asks for snapping to marked speeds, so 1/64 becomes 1/60 and 0.0009, about 1/1111,
  // becomes 1/1100. Without it 0.333 still gives 1/3 and 150.4 rounds to 150. Zero and 1e10, which
  // exceeds 32 bits, leave both the time and the shutter speed value invalid.
  const std::tuple<double, bool, dng_urational> kCases[] = {
      {1.0 / 64, true, {1, 60}}, {1.0 / 1024, true, {1, 1000}}, {0.0009, true, {1, 1100}}, {17.4, true, {17, 1}},
      {0.3, false, {3, 10}},     {0.333, false, {1, 3}},        {150.4, false, {150, 1}},  {0, true, {}},
      {1e10, false, {}},
  };
  for (const auto& [seconds, snap, expected] : kCases) {
    dng_exif exif;
    exif.SetExposureTime(seconds, snap);
    EXPECT_EQ(exif.fExposureTime, expected) << seconds;
    EXPECT_EQ(exif.fShutterSpeedValue.IsValid(), expected.IsValid());
  }
}

TEST(Exif, ApexValuesOnlyFillGaps) {
  TiffDirectory tags;
  // A shutter value of 6 means 2^-6 = 1/64 s, which snaps to 1/60, and an aperture value of 6
  // means 2^(6/2) = f/8.
  tags.Set(kTagShutterSpeedValue, kTypeSRational, {6}).Set(kTagApertureValue, kTypeRational, {6});
  EXPECT_EQ(ExifOf(tags).fExposureTime, dng_urational(1, 60));
  EXPECT_EQ(ExifOf(tags).fFNumber, dng_urational(8, 1));
  // The shutter speed value is still in the directory, but the explicit exposure time of 2 s wins.
  EXPECT_EQ(ExifOf(tags.Set(kTagExposureTime, kTypeRational, {2})).fExposureTime, dng_urational(2, 1));
}

TEST(Exif, AwkwardTags) {
  const dng_exif exif = ExifOf(TiffDirectory()
                                   .SetText(kTagCopyright, "Photo \0Edit"sv)
                                   .SetText(kTagUserComment, "\0\0\0\0\0\0\0\0\x01junk"sv)
                                   .SetText(kTagDateTime, "2019:13:06 10:20:30")
                                   .SetText(kTagDateTimeOriginal, "    :  :     :  :  ")
                                   .SetText(kTagImageUniqueID, "g00102030405060708090a0b0c0d0e0f")
                                   .Set(kTagTimeZoneOffset, kTypeSShort, {-5, 2})
                                   .Set(kTagCFAPatternExif, kTypeUndefined, {2, 0, 2, 0, 0, 1, 2, 3}));
  EXPECT_EQ(exif.fCopyright.Str() + '|' + exif.fCopyright2.Str(), "Photo|Edit");
  EXPECT_TRUE(exif.fUserComment.IsEmpty());
  EXPECT_EQ(exif.fDateTimeOrigin.fFormat, dng_date_time_origin::Format::kUnknown);
  // A blank date still counts as Exif text, while month 13 above leaves the format unknown.
  EXPECT_EQ(exif.fDateTimeOriginalOrigin.fFormat, dng_date_time_origin::Format::kExifText);
  // The offsets are whole hours, the first for the original time and the second for the file time:
  // -5 * 60 = -300 and 2 * 60 = 120.
  EXPECT_EQ(exif.fDateTimeOriginal.fTimeZone.fOffsetMinutes, -300);
  EXPECT_EQ(exif.fDateTime.fTimeZone.fOffsetMinutes, 120);
  EXPECT_TRUE(exif.fImageUniqueID.IsNull());
  // After the two 16-bit dimensions come the bytes 0, 1, 2, 3. The third lands at [0][1], so the
  // first index varies fastest.
  EXPECT_EQ(exif.fCFAPattern[0][1], 2);
}

TEST(Exif, ATextLongerThanTheFileIsRefusedUnread) {
  const std::vector<double> unicode = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};
  for (const uint32_t code : {kTagMake, kTagCopyright, kTagUserComment}) {
    // The tag claims nearly 4 GB while the file holds eight values, so the count has to be checked
    // against the file's length. The data spells the Unicode prefix that a user comment may start
    // with.
    EXPECT_RAISES(kErrorEndOfFile, ExifOf(TiffDirectory().Set(code, kTypeAscii, unicode, 0xFFFFFF00)));
  }
}

TEST(Exif, CameraTextFillsOnlyWhatIsAbsent) {
  zv_exif exif;
  // Set beforehand so that the F2.8 in the text finds the field taken and leaves it at f/4.
  exif.SetFNumber(4);
  exif.ParseExifTextInfo(
      "iso speed: 200\r\nAperture: F2.8\nShutter:  125\nLens (mm): 35.5\nExposure: A\nExp Comp: +0.7\n"
      "Flash Fired: No\nShutter: 2\"\n",
      false);
  EXPECT_EQ(exif.fISOSpeedRatings[0], 200U);
  EXPECT_EQ(exif.fFNumber, dng_urational(4, 1));
  // A bare 125 means 1/125 s. The later line with 2" is ignored because the first one already
  // filled the field.
  EXPECT_EQ(exif.fExposureTime, dng_urational(1, 125));
  EXPECT_EQ(exif.fFocalLength, dng_urational(355, 10));
  EXPECT_EQ(exif.fExposureProgram, kProgramAperturePriority);
  EXPECT_EQ(exif.fExposureBiasValue, dng_srational(7, 10));
  // The mask marks which flash bits are known: bit 0 is known and clear, so the flash did not
  // fire.
  EXPECT_EQ(std::pair(exif.fFlash, exif.fFlashMask), std::pair(0U, 1U));

  // Without the reset, the earlier 1/125 would block the new shutter time, where the inch mark
  // means whole seconds.
  exif.Reset();
  exif.ParseExifTextInfo("Shutter: 2\"\nISO: 200", false);
  EXPECT_EQ(exif.fExposureTime, dng_urational(2, 1));
  EXPECT_EQ(exif.fISOSpeedRatings[0], 0U);
}

}  // namespace
