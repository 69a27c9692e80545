#include "ingest/export/jpeg_export.h"

#include <gmock/gmock.h>

#include "engine/ingest/pictures.h"
#include "foundation/color/color_space.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/memory_stream.h"
#include "metadata/records/exif.h"
#include "metadata/xmp/xmp.h"
#include "support/raises.h"
#include "support/temporary_folder.h"

namespace test {
namespace {

using testing::HasSubstr;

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
  for (const uint32_t channels : {1, 3}) {
    const BytePicture picture = MakeScene(700, 333, channels);
    EXPECT_GT(PSNR(JudgeDecodeJPEG(Export(picture, nullptr)).value(), picture), 42);
  }
  EXPECT_RAISES(kErrorTooLargeForJPEG, Export(BytePicture(65536, 1, 1), nullptr));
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

  const Bytes saved = Export(MakeScene(24, 32), &source->Metadata(), dng_space_sRGB::Get().ICCProfile());
  WriteFile(path, saved);
  const std::string tags = RunCommand({"exiftool", "-n", "-a", "-G", "-args", "-all", path}).output;
  for (const char* tag : {"-EXIF:Make=Acme", "-EXIF:Model=Box 1", "-EXIF:ISO=400", "-EXIF:ColorSpace=1",
                          "-EXIF:XResolution=72", "-XMP:Title=Harbour", "-XMP:Subject=boat", "-IPTC:Keywords=boat",
                          ":Orientation=1", "-File:ImageWidth=24", "-ICC_Profile:ProfileDescription=sRGB"}) {
    EXPECT_THAT(tags, HasSubstr(tag));
  }
  for (const char* stale : {"Orientation=6", "Width=64", "Warning"}) EXPECT_THAT(tags, Not(HasSubstr(stale)));
  EXPECT_EQ(Open(saved)->Orientation(), dng_orientation::kNormal);
}

TEST(JPEGExport, OversizedMetadataIsSplitOrShortened) {
  zv_host host;
  dng_metadata metadata(host);
  const std::string essay(150000, 'x');
  metadata.GetExif()->fMake = "Acme";
  metadata.GetExif()->fUserComment.Set(essay);
  metadata.SynchronizeMetadata();
  metadata.XMP().Set(kNamespaceXMP, "Nickname", essay);

  const auto reopened = Open(Export(MakeScene(8, 8), &metadata));
  EXPECT_EQ(reopened->CameraMake(), "Acme");
  EXPECT_EQ(reopened->GetXMP().GetString(kNamespaceXMP, "Nickname").value().Length(), essay.size());

  const Bytes bare = Export(MakeScene(8, 8), &metadata, {}, {.fWriteXMP = false, .fWriteEXIF = false});
  EXPECT_THAT(std::string(AsText(bare)), Not(HasSubstr("Acme")));
}

}  // namespace
}  // namespace test
