/*
 * Checks what the image writer and the metadata code put into TIFF files by reading the results
 * back through other readers. The fixture fills one set of metadata, and its tests look for those
 * values in exiftool's listing or, after a subset has been applied, in the Exif, XMP and IPTC data
 * themselves. The remaining tests need no metadata: they compare pixels read back by libtiff or by
 * the test reader with the source image, and read a directory's bytes straight from the stream.
 */
#include <gtest/gtest.h>

#include "../tiff_files.h"
#include "foundation/color/color_space.h"
#include "foundation/streams/memory_stream.h"
#include "metadata/xmp/xmp.h"
#include "negative/writer/image_layout.h"
#include "negative/writer/image_writer.h"
#include "negative/writer/preview.h"
#include "support/images.h"
#include "support/raises.h"
#include "support/temporary_folder.h"

namespace {

using test::Bytes;

// Goes through a real file because exiftool runs as a separate command. Its options keep duplicate
// tags (-a), print bare "Name: value" lines (-S) and leave values as numbers (-n), which the
// expected lines rely on.
std::string ExifToolListing(std::span<const uint8_t> file) {
  const test::TemporaryFolder folder;
  test::WriteFile(folder.Path() / "file.tif", file);
  return test::RunCommand({"exiftool", "-a", "-S", "-n", "-validate", "-all", folder.Path() / "file.tif"}).output;
}

// The added newline pins the end of a value, so "ISO: 65535" does not match "ISO: 655350". The
// start is not pinned: "XResolution: 300" would also be found at the end of a longer tag name.
void ExpectLines(const std::string& listing, std::initializer_list<std::string> lines) {
  for (const std::string& line : lines)
    EXPECT_NE(listing.find(line + "\n"), std::string::npos) << line << "\n" << listing;
}

class WrittenMetadata : public testing::Test {
 protected:
  WrittenMetadata() {
    dng_exif& exif = *fMetadata.GetExif();
    exif.SetModel("Box");
    exif.SetFNumber(2.8);
    // Above what 16 bits hold, so the listing is expected to show 65535.
    exif.fISOSpeedRatings[0] = 100000;
    exif.fUserComment = "Größe";
    exif.fArtist = "Ada";
    exif.fCopyright = "All mine";
    exif.fDateTimeOriginal.ReadIso8601("2019-05-06T10:20:30.25");
    exif.fGPSLatitudeRef = "N";
    // Degrees, minutes and seconds as fractions: 48 + 30/60 gives the 48.5 expected in the
    // listing, and the longitude below 2 + 15/60 = 2.25.
    exif.fGPSLatitude = {{{48, 1}, {30, 1}, {0, 1}}};
    exif.fGPSLongitudeRef = "E";
    exif.fGPSLongitude = {{{2, 1}, {15, 1}, {0, 1}}};
    // Two rows of three colours.
    exif.fCFARepeatPatternRows = 2;
    exif.fCFARepeatPatternCols = 3;
    // The rows are 0 1 2 and 1 2 0; read column by column they give 0 1, 1 2, 2 0, the order
    // expected in the written tag.
    exif.fCFAPattern[0] = {0, 1, 2};
    exif.fCFAPattern[1] = {1, 2, 0};
    fMetadata.XMP().Set(kNamespaceZVS, "Exposure2012", "+1.00");
    fMetadata.XMP().Set(kNamespaceMarlette, "City", "Paris");
    fMetadata.XMP().SetBoolean(kNamespaceXMPRights, "Marked", true);
    fMetadata.XMP().SetStructField(kNamespaceIPTCCore, "CreatorContactInfo", kNamespaceIPTCCore, "CiTelWork", "123");
    // Comes after the Exif and XMP values are set: the subset test expects "All mine", set only in
    // Exif, in the XMP packet too.
    fMetadata.SynchronizeMetadata();
    fThumbnail.fPreviewSize = {120, 160};
    // Only the start and end markers of a JPEG and one more byte; the odd length of 5 shows up in
    // the expected length and offset.
    fThumbnail.fCompressedData = DefaultAllocator().AllocateCopy(Bytes{0xFF, 0xD8, 0xFF, 0xD9, 0});
  }

  // Declared before the metadata, whose initializer uses it.
  zv_host fHost;
  dng_metadata fMetadata{fHost};
  dng_jpeg_preview fThumbnail;
  dng_resolution fResolution = {{300, 1}, {300, 1}, kResolutionUnitInch};
};

TEST_F(WrittenMetadata, ExifToolReadsTheBlockForJPEGFiles) {
  const auto block = fMetadata.BuildExifBlock(fHost.Allocator(), &fResolution, false, &fThumbnail);
  // The expected offset, the block's size less 5, requires the thumbnail to be the very last thing
  // in the block, with no padding after it.
  ExpectLines(ExifToolListing(block->Span()),
              {"Model: Box", "FNumber: 2.8", "ISO: 65535", "UserComment: Größe", "XResolution: 300",
               "GPSLatitude: 48.5", "DateTimeOriginal: 2019:05:06 10:20:30", "SubSecTimeOriginal: 25",
               "ThumbnailLength: 5", "ThumbnailOffset: " + std::to_string(block->LogicalSize() - 5)});
  // Metadata with nothing set still gives a block, but one of length zero.
  EXPECT_EQ(dng_metadata(fHost).BuildExifBlock(fHost.Allocator())->LogicalSize(), 0U);
}

TEST_F(WrittenMetadata, ExifToolReadsABigEndianTIFF) {
  dng_memory_stream stream;
  stream.SetBigEndian();
  // Four planes with transparency are three colours and an alpha, hence the one ExtraSamples value
  // below.
  dng_image_writer().WriteTIFF(fHost, stream, *test::ImageOf({0, 0, 4, 4}, 4, PixelType::kUint8, test::Noise),
                               {.fMetadata = &fMetadata,
                                .fICCProfile = dng_space_sRGB::Get().ICCProfile(),
                                .fResolution = &fResolution,
                                .fThumbnail = &fThumbnail,
                                .fHasTransparency = true});
  const std::string listing = ExifToolListing(stream.AsVector());
  ExpectLines(listing, {"ExtraSamples: 1", "ColorSpace: 1", "ExifVersion: 0230", "UserComment: Größe", "By-line: Ada",
                        "CopyrightFlag: 1", "Format: image/tiff", "GPSLongitude: 2.25",
                        // The columns, the rows, then the colours column by column, as EXIF stores them.
                        "CFAPattern: 3 2 0 1 1 2 2 0"});
  EXPECT_EQ(listing.find("LegacyIPTCDigest"), std::string::npos);
  // Only errors found by exiftool's validation fail the test; its warnings do not.
  EXPECT_EQ(listing.find("Error:"), std::string::npos) << listing;
}

TEST_F(WrittenMetadata, EachSubsetKeepsWhatItSays) {
  const std::pair<dng_metadata_subset, std::string> cases[] = {
      {metadata_subset_copyright, "rights"},
      {metadata_subset_copyright_and_contact, "rights artist phone"},
      {metadata_subset_all_but_camera, "rights artist phone date gps city"},
      {metadata_subset_all, "rights artist phone date camera settings gps city"},
      {metadata_subset_all_but_location, "rights artist phone date camera settings"},
      {metadata_subset_all_but_camera_and_location, "rights artist phone date"},
      {metadata_subset_all_but_raw_settings, "rights artist phone date camera gps city"},
      {metadata_subset_all_but_raw_settings_and_location, "rights artist phone date camera"},
  };
  for (const auto& [subset, expected] : cases) {
    // The clean-up changes the metadata it is given, so each case starts from a fresh copy of the
    // full set.
    const auto copy = fMetadata.Clone(fHost.Allocator());
    dng_image_writer().CleanUpMetadata(fHost, *copy, {.fSubset = subset, .fMIMEType = "image/jpeg"});
    const dng_exif& exif = *copy->GetExif();
    const std::string packet(AsText(copy->XMP().Serialize()->Span()));
    const auto inXMP = [&](const char* text) { return packet.find(text) != std::string::npos; };

    // Rights count as kept only if both Exif and XMP have them. Most of the later checks join
    // their places with "or", so a value left behind in just one of them still shows up. The words
    // are appended in the order used by the expected strings.
    std::string kept = exif.fCopyright == "All mine" && inXMP("All mine") ? "rights" : "";
    if (exif.fArtist.NotEmpty() || inXMP("Ada")) kept += " artist";
    if (inXMP("CiTelWork")) kept += " phone";
    if (exif.fDateTimeOriginal.IsValid()) kept += " date";
    if (exif.fModel.NotEmpty() || exif.fFNumber.IsValid() || inXMP("Box")) kept += " camera";
    if (inXMP("Exposure2012")) kept += " settings";
    if (exif.fGPSLatitude[0].IsValid() || inXMP("GPSLatitude")) kept += " gps";
    if (inXMP("Paris") || AsText(copy->IPTCData()).find("Paris") != std::string::npos) kept += " city";
    EXPECT_EQ(kept, expected);
  }
}

TEST(TIFFFile, LibtiffReadsEveryCompression) {
  const test::TemporaryFolder folder;
  zv_host host;
  for (const PixelType type : {PixelType::kUint8, PixelType::kUint16, PixelType::kFloat}) {
    // The upper 100 of the 200 rows are flat and the rest noise, so the compressors meet both long
    // runs and data that hardly shrinks.
    const auto image = test::ImageOf({0, 0, 200, 250}, 3, type, [](int32_t row, int32_t col, uint32_t plane) {
      return row < 100 ? 0.5 : test::Noise(row, col, plane);
    });
    for (const uint32_t compression : {kCompressionNone, kCompressionLZW, kCompressionDeflate}) {
      dng_memory_stream stream;
      // Only the 16-bit files are big-endian, so both byte orders are covered.
      stream.SetBigEndian(type == PixelType::kUint16);
      dng_image_writer().WriteTIFF(host, stream, *image, {.fCompression = compression});
      test::WriteFile(folder.Path() / "ours.tif", stream.AsVector());
      EXPECT_TRUE(test::SampleBytesByLibtiff(folder.Path() / "ours.tif") == test::SampleBytes(*image)) << compression;
    }
  }
}

TEST(TIFFFile, ADirectoryHoldsAHundredTagsInTheOrderOfTheirCodes) {
  dng_tiff_directory directory;
  // Codes fall as tags are added, two tags to a code: values 0 and 1 get code 300, values 98 and
  // 99 get 251. Sorted by code, the directory must therefore start with 98, 99, 96.
  for (uint16_t i = 0; i < dng_tiff_directory::kMaxEntries; ++i) directory.Add(tag_uint16(TagCode(300 - i / 2), i));
  // The directory is full by now, so one more tag must raise, even with an unused code.
  EXPECT_RAISES(kErrorProgram, directory.Add(tag_uint16(TagCode(1), 0)));
  dng_memory_stream stream;
  directory.Put(stream);
  stream.SetReadPosition(0);
  EXPECT_EQ(stream.Get_uint16(), dng_tiff_directory::kMaxEntries);
  // Two tags of one code keep the order in which they came.
  constexpr uint32_t kEntrySize = 12;
  // Skips the directory's 2-byte count, then the entry's code (2), type (2) and count (4). The
  // first three values thus lie at 10, 22 and 34.
  constexpr uint32_t kValueAt = 2 + 8;
  for (uint32_t entry = 0; const uint16_t expected : {98, 99, 96}) {
    stream.SetReadPosition(kValueAt + kEntrySize * entry++);
    EXPECT_EQ(stream.Get_uint16(), expected);
  }
}

TEST(TIFFFile, BlocksAndInterleavedRowsAreReadBack) {
  zv_host host;
  const auto image = test::ImageOf({0, 0, 50, 64}, 2, PixelType::kUint16, test::Noise);
  for (const uint32_t compression : {kCompressionNone, kCompressionJPEG, kCompressionLZW}) {
    // The layout must be complete before the tag set is built from it below.
    dng_ifd ifd = DescribeImage(*image, kPhotometricLinearRaw);
    ifd.fCompression = compression;
    ifd.FindTileSize(2048);
    // The 50 rows are a multiple of neither 3 nor 4, so the interleaving and the blocks do not
    // divide the image evenly.
    ifd.fRowInterleaveFactor = 3;
    ifd.fSubTileBlockRows = ifd.fSubTileBlockCols = 4;

    dng_tiff_directory directory;
    dng_basic_tag_set tags(directory, ifd);
    dng_memory_stream stream;
    // Leaves room for the header and directory ahead of the pixels. The size is taken after the
    // tag set has been built on the directory, and the directory itself is put only after
    // WriteImage, which is handed those tags.
    stream.SetWritePosition(kTIFFHeaderSize + directory.Size());
    dng_image_writer().WriteImage(host, ifd, tags, stream, *image);
    BeginTIFFDirectories(stream, kErrorTIFFTooLarge);
    directory.Put(stream);
    stream.Flush();
    // Samples must match exactly, with JPEG compression as well.
    EXPECT_TRUE(test::SampleBytes(*test::ReadFirstImage(stream.AsVector())) == test::SampleBytes(*image))
        << compression;
  }
}

}  // namespace
