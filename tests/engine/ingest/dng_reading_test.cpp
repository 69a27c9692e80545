/*
 * Checks how a DNG is read into a negative, mostly by writing one from a synthetic negative and
 * reading it back. The settings of the host decide what a reading gives: the full raw data, a
 * proxy, a cached or reduced picture, or a JPEG in its place. The fixture writes a fresh
 * picture.dng before each of its tests, which then change the host, that file or the files beside
 * it and read again. Sizes and channel means tell which source was used. The last tests need no
 * fixture and cover embedded previews, the packing of an original file and sample files.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "engine/ingest/pictures.h"
#include "foundation/host/engine_host.h"
#include "foundation/platform/folders.h"
#include "foundation/streams/memory_stream.h"
#include "ingest/export/engine_image_writer.h"
#include "ingest/read_negative.h"
#include "metadata/records/exif.h"
#include "metadata/xmp/xmp.h"
#include "negative/writer/preview.h"
#include "raw/cache/raw_cache.h"
#include "raw/dng/original_file.h"
#include "raw/previews.h"
#include "render/operations/statistics.h"
#include "settings/params.h"
#include "settings/xmp/settings_xmp.h"
#include "support/dng_files.h"
#include "support/temporary_folder.h"
#include "support/tiff_builder.h"

namespace test {
namespace {

// Rows come first in a dng_point: 200 rows of 300 columns.
constexpr dng_point kSensorSize(200, 300);

/// Of a middle grey, which fills the green cells to a half and the red ones to a quarter.
std::unique_ptr<dng_negative> MakeSensorNegative(zv_host& host) {
  auto negative = Photograph(host, kSensorSize, [](auto...) { return 0.5; });
  negative->SetModelName("Sony ILCE-7");
  // Leaves a border of 4 pixels on every side, so a picture of 192 rows and 292 columns is told
  // from the whole sensor by its size.
  negative->SetDefaultCropOrigin(4, 4);
  negative->SetDefaultCropSize(292, 192);
  return negative;
}

Bytes WriteDNG(const dng_negative& negative, const dng_preview_list* previews = nullptr) {
  zv_host host;
  dng_memory_stream stream;
  zv_image_writer().WriteDNGFromNegative(host, stream, negative, {.fPreviews = previews});
  return stream.AsVector();
}

double MeanOf(const zv_negative& negative, uint32_t plane) {
  zv_host host;
  const double black = negative.Stage3BlackLevel();
  // Scales the mean so that the black level gives 0 and 65535 gives 1, which makes negatives with
  // different black levels comparable. With black at 5000, a mean of 20133.75 gives 0.25. The
  // bounds of level 0 keep the border out.
  return (ImagePlaneMean(host, *negative.FullImage(), negative.LevelBounds(0), plane) - black) / (UINT16_MAX - black);
}

class DNGReader : public testing::Test {
 protected:
  std::unique_ptr<zv_negative> ReadWith(zv_host& host) const {
    // The host has to know the path before the reading, as the sidecar and the companion JPEG are
    // files beside it with the same stem.
    host.SetFile(fPath.c_str());
    return ReadNegative(host, *zv_file(fPath).Open());
  }

  void SetUp() override { WriteFile(fPath, WriteDNG(*MakeSensorNegative(fHost))); }

  // Changes the contrast alone and keeps the negative's defaults otherwise, so the value read back
  // tells which packet was used.
  static std::string PacketWithContrast(const zv_negative& negative, int32_t contrast) {
    zv_params params = negative.DefaultSettings();
    params[Setting::kContrast2012] = contrast;
    dng_xmp xmp(DefaultAllocator());
    WriteSettingsToXMP(xmp, params, negative.ImageKindFlags());
    return std::string(AsText(xmp.Serialize()->Span()));
  }

  // The path is built from fHome, and members are initialized in the order of their declaration,
  // so fHome has to stay ahead of fPath.
  TemporaryHome fHome;
  const std::string fPath = fHome / "picture.dng";
  zv_host fHost;
};

TEST_F(DNGReader, MakesAProxyThatCanBeSavedAndOpened) {
  zv_host host;
  // The longer side of the crop becomes 73, a quarter of 292, and the other one 192 / 4 = 48.
  host.fProxySize = 73;
  host.SetSaveDNGVersion(kDNGVersion1_4);
  const auto proxy = ReadWith(host);
  EXPECT_EQ(proxy->FullImage()->Size(), dng_point(48, 73));

  // Replaces the file by the proxy. The host that reads it next asks for no proxy, so what it
  // finds comes from the file, including the size of the original, 192 by 292.
  WriteFile(fPath, WriteDNG(*proxy));
  zv_host plainHost;
  const auto copy = ReadWith(plainHost);
  EXPECT_FALSE(copy->IsDamaged());
  EXPECT_EQ(copy->OriginalDefaultFinalSize(), dng_point(192, 292));
  EXPECT_NEAR(MeanOf(*copy, 0), MeanOf(*proxy, 0), 0.002);
}

TEST_F(DNGReader, GivesANegativeThatIsReadyToRender) {
  const auto negative = ReadWith(fHost);
  EXPECT_EQ(negative->Source(), SourceKind::kDNG);
  // The crop in sensor coordinates: 4 + 192 = 196 and 4 + 292 = 296. Level 1 has half that size
  // and starts at 0.
  EXPECT_EQ(negative->LevelBounds(0), dng_rect(4, 4, 196, 296));
  EXPECT_EQ(negative->GetLevelBounds(1), dng_rect(0, 0, 96, 146));
  EXPECT_NEAR(MeanOf(*negative, 0), 0.25, 0.002);
  EXPECT_NEAR(MeanOf(*negative, 1), 0.5, 0.002);
  EXPECT_TRUE(negative->ExifRecord().HasFocalPlaneResolutionUnit());
  EXPECT_FALSE(negative->IsDamaged());

  zv_host pixelsOnly;
  // The camera neutral has to be read even for a host that wants no metadata.
  pixelsOnly.SetNeedsMetadata(false);
  EXPECT_TRUE(ReadWith(pixelsOnly)->HasCameraNeutral());

  const Bytes file = ReadFile(fPath);
  // A file cut short by 200 bytes is refused with an exception, not returned as a damaged
  // negative.
  EXPECT_THROW(Open(std::span(file).first(file.size() - 200)), dng_exception);
}

TEST_F(DNGReader, TakesSettingsFromASidecarOrElseTheDatabase) {
  const auto plain = ReadWith(fHost);
  const std::filesystem::path database = std::filesystem::path(ApplicationFolders().appData.Str()) / "Database";
  std::filesystem::create_directories(database);
  // The database names its entries by the digest of the picture's file, which fHost knows from the
  // reading above.
  WriteFile(database / (fHost.FileDigest().ToUtf8HexString() + ".xmp"), PacketWithContrast(*plain, 11));
  EXPECT_EQ(ReadWith(fHost)->ReadSettingsFromXMP()[Setting::kContrast2012], 11);

  // The database entry is still in place, so 22 shows that the sidecar goes first.
  WriteFile(fHome / "picture.xmp", PacketWithContrast(*plain, 22));
  EXPECT_EQ(ReadWith(fHost)->ReadSettingsFromXMP()[Setting::kContrast2012], 22);
}

TEST_F(DNGReader, ASecondPreviewComesFromTheCache) {
  zv_raw_cache::Initialize();
  fHost.SetForPreview(true);
  fHost.SetPreferredSize(250);
  // The cache holds nothing of this file yet, so the first reading gives the whole sensor.
  EXPECT_EQ(ReadWith(fHost)->FullImage()->Size(), kSensorSize);
  // Lets the cache finish its work, without which the second reading could still find no entry.
  zv_raw_cache::Wait();

  const auto cached = ReadWith(fHost);
  EXPECT_EQ(cached->FullImage()->Size(), dng_point(192, 292));
  EXPECT_NEAR(MeanOf(*cached, 0), 0.25, 0.002);

  // More than the 292 columns of the cached picture, so the raw data have to be read again.
  fHost.SetPreferredSize(1000);
  EXPECT_EQ(ReadWith(fHost)->FullImage()->Size(), kSensorSize);
  zv_raw_cache::Wait();
}

TEST_F(DNGReader, PrefersAReducedRawForAPreview) {
  auto reduced = std::make_unique<dng_raw_preview>();
  // Half of the 192 by 292 crop, in three planes of floats.
  reduced->fImage = MakeImage(fHost, dng_rect(0, 0, 96, 146), 3, PixelType::kFloat);
  // SetConstant takes the 32 bits of a sample whatever its type, so 0.75 is passed as its bit
  // pattern and not converted to an integer.
  reduced->fImage->SetConstant(std::bit_cast<uint32_t>(0.75f), reduced->fImage->Bounds());
  dng_preview_list previews;
  previews.Append(std::move(reduced));
  WriteFile(fPath, WriteDNG(*MakeSensorNegative(fHost), &previews));
  EXPECT_EQ(ReadWith(fHost)->FullImage()->Size(), kSensorSize);

  fHost.SetForPreview(true);
  // The 146 columns of the reduced picture are enough for 128. The negative takes its pixels from
  // there but still reports the final size of the original.
  fHost.SetPreferredSize(128);
  const auto preview = ReadWith(fHost);
  EXPECT_EQ(preview->LevelBounds(0), dng_rect(0, 0, 96, 146));
  EXPECT_EQ(preview->OriginalFinalSize(), dng_point(192, 292));
  EXPECT_TRUE(preview->Facts().fReducedResolution && preview->IsStage3Float());
}

TEST_F(DNGReader, ACompanionJPEGCanStandInForTheRawData) {
  // A quarter of the crop on each side, 292 / 4 by 192 / 4, which gives the scale of 0.25 below.
  // Full quality without chroma subsampling keeps the JPEG close enough to the scene for the limit
  // of 40.
  const BytePicture picture = MakeScene(73, 48);
  WriteFile(fHome / "picture.JPG", JudgeEncodeJPEG(picture, {.quality = 100, .h = 1, .v = 1}));
  fHost.SetNeedsImage(false);
  fHost.fUseCompanionJPEG = true;
  const auto negative = ReadWith(fHost);
  std::unique_ptr<dng_stream> companion;
  // Using the companion is not enough: until the host also reads previews, the result is 0 and no
  // JPEG is offered.
  EXPECT_EQ(ReadCompanionJPEG(fHost, companion), 0u);

  fHost.fReadPreviews = true;
  ASSERT_EQ(ReadCompanionJPEG(fHost, companion), 73u);
  // Data that are no JPEG are reported by false, and the same negative can still take the real
  // companion afterwards.
  EXPECT_FALSE(ReadPreviewFromBlock(fHost, *negative, AsBytes("no JPEG")));
  ASSERT_TRUE(ReadPreviewFromStream(fHost, *negative, *companion));
  EXPECT_GT(PSNR(ToSRGB(*negative), picture), 40);
  EXPECT_DOUBLE_EQ(negative->LevelToOriginalScale(0), 0.25);
}

TEST(DNGPreview, StandsInOnlyForAHostThatReadsPreviews) {
  const BytePicture picture = MakeScene(96, 64);
  const Bytes jpeg = JudgeEncodeJPEG(picture, {.quality = 100});
  TiffBuilder builder;
  // 8 by 6 samples of two bytes each. Add returns the offset of what it stored, so the data go in
  // before the directories that point to them, and the preview's directory before the main one.
  const uint32_t rawOffset = builder.Add(Bytes(2 * 8 * 6, 0x10));
  const uint32_t jpegOffset = builder.Add(jpeg);
  const uint32_t previewOffset = builder.Add(TiffDirectory()
                                                 .Set(kTagNewSubFileType, kTypeLong, {kSubFilePreview})
                                                 .Set(kTagImageWidth, kTypeLong, {96})
                                                 .Set(kTagImageLength, kTypeLong, {64})
                                                 .Set(kTagBitsPerSample, kTypeShort, {8, 8, 8})
                                                 .Set(kTagCompression, kTypeShort, {kCompressionJPEG})
                                                 .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricYCbCr})
                                                 .Set(kTagSamplesPerPixel, kTypeShort, {3})
                                                 .Set(kTagRowsPerStrip, kTypeLong, {64})
                                                 .Set(kTagStripOffsets, kTypeLong, {1.0 * jpegOffset})
                                                 .Set(kTagStripByteCounts, kTypeLong, {1.0 * jpeg.size()}));
  const Bytes file = builder.Finish(MinimalDNG(8, 6, rawOffset).Set(kTagSubIFDs, kTypeLong, {1.0 * previewOffset}));

  zv_host host;
  dng_stream stream(file);
  EXPECT_EQ(ReadNegative(host, stream)->FullImage()->Size(), dng_point(6, 8));

  host.fReadPreviews = true;
  const auto preview = ReadNegative(host, stream);
  // With previews allowed, the JPEG alone is decoded and no raw image is loaded.
  EXPECT_EQ(preview->Stage1Image(), nullptr);
  EXPECT_TRUE(preview->IsPreview());
  EXPECT_GT(PSNR(ToSRGB(*preview), picture), 40);
}

TEST(OriginalFile, IsPackedInBlocksThatInflateSeparately) {
  // 200 * 120 pixels of three bytes are 72000, one full block of 65536 and a second of 6464.
  const Bytes original = MakeScene(200, 120).samples;
  zv_host host;
  dng_stream stream(original);
  const auto packed = PackOriginalFile(host, stream);
  // The packed data open with big-endian words of 32 bits: the original length, the offset of each
  // block and the end of the last. For two blocks these are words 0 to 3.
  const auto word = [&](size_t index) { return LoadBigEndian<uint32_t>(packed->Buffer() + 4 * index); };
  ASSERT_EQ(word(0), original.size());

  Bytes second(original.size() - 65536);
  uLongf size = second.size();
  // Inflates the second block without the first, which works only if each is a zlib stream of its
  // own. The size goes in as the room in the buffer and comes back as the bytes written.
  ASSERT_EQ(uncompress(second.data(), &size, packed->Buffer() + word(2), word(3) - word(2)), Z_OK);
  EXPECT_TRUE(std::equal(second.begin(), second.end(), original.begin() + 65536));
  // After the end of the last block follow 7 more words, 28 bytes.
  EXPECT_EQ(packed->LogicalSize(), word(3) + 7 * sizeof(uint32_t));
}

TEST(DNGSamples, Open) {
  SKIP_WITHOUT_SAMPLES();
  for (const auto& path : SamplesIn("dng")) {
    const auto negative = Open(ReadFile(path));
    // The path is printed on failure, as one loop covers all the samples.
    EXPECT_TRUE(negative->HasLevel(2) && negative->DefaultProfileID().IsValid()) << path;
  }
}

}  // namespace
}  // namespace test
