/*
 * Runs the engine access and the renderer over small synthetic negatives and checks sizes,
 * settings, predictions and written files. A picture gets in by one of two routes: borrowed, where
 * the caller keeps the negative and passes the settings along, or adopted, where ownership moves
 * in and the settings come from the XMP stored in it. Opening fills two sets of values, opened and
 * reference, and precedes the renders and measurements. Several tests open the same object again,
 * so later expectations belong to the latest opening.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "metadata/xmp/xmp.h"
#include "negative/profiles/camera_profile.h"
#include "settings/xmp/settings_xmp.h"
#include "stages/automatic/ai/engine_access.h"
#include "stages/automatic/ai/renderer.h"
#include "support/byte_picture.h"
#include "support/dng_files.h"
#include "support/files.h"
#include "support/raises.h"
#include "support/renders.h"
#include "support/temporary_folder.h"
#include "support/test_negative.h"

namespace test {
namespace {

using namespace photo_ai;
using enum Setting;

// The modulus keeps each sample below 200, so no pixel starts out white. At x = 99, y = 0 the
// three channels are 198, 28 and 58, the last two having wrapped round.
BytePicture Ramp(uint32_t width, uint32_t height) {
  BytePicture picture(width, height, 3);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (uint32_t c = 0; c < 3; ++c) picture.At(x, y, c) = uint8_t((x * 2 + y + c * 30) % 200);
  return picture;
}

/// The negative with these settings stored in its XMP, as a saved picture holds them.
std::unique_ptr<zv_negative> WithStoredSettings(std::unique_ptr<zv_negative> negative, SettingValues values,
                                                const zv_crop_params& crop) {
  // The crop is replaced after the settings are made and before they are written, so the XMP
  // carries both. The negative is changed in place and handed back to the caller.
  zv_params stored = SettingsFor(*negative, values);
  stored.fCrop = crop;
  WriteSettingsToXMP(negative->Metadata().XMP(), stored, negative->ImageKindFlags());
  return negative;
}

// Full width and the middle half of the height: a picture of 100 x 60 comes out as 100 x 30.
zv_crop_params HalfCrop() {
  zv_crop_params crop;
  crop.fTop = 0.25;
  crop.fLeft = 0;
  crop.fBottom = 0.75;
  crop.fRight = 1;
  return crop;
}

TEST(ToneEngineAccess, OpensABorrowedNegativeAtItsFittedSizeAndRendersAnySize) {
  const auto negative = MakeTestNegative(Ramp(100, 50));
  const zv_params params = SettingsFor(*negative);
  FotokernInterface access;
  DevelopValues opened, reference;
  // Without a negative the opening fails and leaves neither a profile nor a packet to ask for.
  EXPECT_FALSE(access.OpenBorrowed(nullptr, &params.fAdjust, params.fCrop, opened, reference, 8192, true, 1));
  EXPECT_EQ(access.Profile(), nullptr);
  std::string packet;
  EXPECT_FALSE(access.GetXMPPacket(packet));

  // The limit of 8192 does not show in the reported size, which stays that of the picture itself.
  ASSERT_TRUE(access.OpenBorrowed(negative.get(), &params.fAdjust, params.fCrop, opened, reference, 8192, true, 1));
  EXPECT_EQ(access.Width(), 100);
  EXPECT_EQ(access.Height(), 50);
  EXPECT_TRUE(access.Profile());
  // A render of no size is made at the fitted one, the small picture enlarged to 8192 x 4096; any other size is
  // rendered as asked, whatever its shape.
  ASSERT_TRUE(access.OpenBorrowed(negative.get(), &params.fAdjust, params.fCrop, opened, reference, 256, true, 1));
  // A width of 0 is enough to count as no size, although a height is passed. The long side then
  // takes the limit of 256, and 100:50 gives 256 x 128.
  const auto fitted = access.Render(nullptr, 0, 128, 5, 8);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(fitted->fWidth, 256);
  EXPECT_EQ(fitted->fHeight, 128);
  const auto square = access.Render(&opened, 128, 128, 17, 16);
  ASSERT_TRUE(square);
  EXPECT_EQ(square->fWidth, 128);
  EXPECT_EQ(square->fHeight, 128);
  EXPECT_EQ(square->fPlanes, 3);

  // A crop that reaches outside the picture is brought inside it.
  zv_crop_params outside = HalfCrop();
  // Left at -0.5 and right at 1 would span 1.5 widths, 150 columns, if the crop were taken as
  // given.
  outside.fLeft = -0.5;
  ASSERT_TRUE(access.OpenBorrowed(negative.get(), &params.fAdjust, outside, opened, reference, 0, true, 1));
  EXPECT_LE(access.Width(), 100);
  EXPECT_TRUE(access.Render(&opened, 64, 64, 5, 8));
}

TEST(ToneEngineAccess, ATurnedPictureReportsItsSizeAfterTheTurn) {
  auto negative = MakeTestNegative(Ramp(90, 60));
  // The orientation is set before the settings are made and the negative is opened, so both see
  // the turned picture.
  negative->Metadata().SetBaseOrientation(dng_orientation::kRotate90CW);
  const zv_params params = SettingsFor(*negative);
  FotokernInterface access;
  DevelopValues opened, reference;
  ASSERT_TRUE(access.OpenBorrowed(negative.get(), &params.fAdjust, params.fCrop, opened, reference, 120, true, 1));
  EXPECT_EQ(access.Width(), 60);
  EXPECT_EQ(access.Height(), 90);
  // The limit applies to the long side after the turn: 90 rows become 120, and 60 columns become
  // 60 * 120 / 90 = 80.
  const auto pixels = access.Render(nullptr, 0, 0, 5, 8);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->fWidth, 80);
  EXPECT_EQ(pixels->fHeight, 120);
}

TEST(ToneEngineAccess, MeasuresTheExposureOfAPictureWithoutExposureData) {
  const auto negative = MakeTestNegative(Ramp(40, 30));
  const zv_params params = SettingsFor(*negative);
  FotokernInterface access;
  DevelopValues opened, reference;
  ASSERT_TRUE(access.OpenBorrowed(negative.get(), &params.fAdjust, params.fCrop, opened, reference, 0, true, 1));
  // With no exposure data the measure falls back on fixed numbers: 0.0025 is 1/400 s, 64 is the
  // square of f/8, and 4 is ISO 400 over 100. The result is about -1.264.
  EXPECT_NEAR(access.ExifExposureMeasure(), (std::log2(0.0025) - std::log2(64.0) + std::log2(4.0)) / 10, 1e-6);
}

// An adopted picture's own settings are opened: all of them, or in the second mode only their crop.
TEST(ToneEngineAccess, AnAdoptedPictureOpensWithItsStoredSettings) {
  // Each adoption consumes its negative, so a new one is built for each opening.
  const auto stored = [] {
    return WithStoredSettings(MakeTestNegative(Ramp(100, 60)), {{kExposure2012, 40}, {kContrast2012, -20}}, HalfCrop());
  };
  FotokernInterface access;
  DevelopValues opened, reference;
  EXPECT_FALSE(access.OpenAdopted(nullptr, opened, reference, 0, true, 0));
  ASSERT_TRUE(access.OpenAdopted(stored(), opened, reference, 0, true, FotokernInterface::kAllStoredSettings));
  EXPECT_EQ(opened.fExposure2012, 40);
  EXPECT_EQ(opened.fContrast2012, -20);
  EXPECT_EQ(reference.fExposure2012, 40);
  EXPECT_EQ(access.Width(), 100);
  EXPECT_EQ(access.Height(), 30);

  // In this mode the stored exposure of 40 reaches the reference values but not the opened ones,
  // while the stored crop still halves the height.
  ASSERT_TRUE(access.OpenAdopted(stored(), opened, reference, 0, true, 1));
  EXPECT_EQ(opened.fExposure2012, 0);
  EXPECT_EQ(reference.fExposure2012, 40);
  EXPECT_EQ(access.Height(), 30);

  std::string packet;
  ASSERT_TRUE(access.GetXMPPacket(packet));
  // The packet is the bare XMP element without its processing-instruction wrapper. It still holds
  // the stored exposure although the opened one is 0, and writes 40 hundredths of a stop as +0.40.
  EXPECT_EQ(packet.find("<?xpacket"), std::string::npos);
  EXPECT_NE(packet.find("x:xmpmeta"), std::string::npos);
  EXPECT_NE(packet.find("Exposure2012=\"+0.40\""), std::string::npos) << packet;
}

// What the renderer reads from a file or takes over, and writes out again.
TEST(ToneEngineAccess, ReadsAFileAndWritesTheAdoptedNegativeAsADNG) {
  const TemporaryFolder folder;
  WriteFile(folder / "ramp.dng", MakeTestDNG(Ramp(96, 64)));
  RendererFotokern renderer("fotokern");
  // A missing file is reported by an exception, not by the return value that the next call checks.
  EXPECT_RAISES(kErrorFileNotFound, renderer.AnalyzeFile((folder / "missing.dng").string(), 1));
  ASSERT_EQ(renderer.AnalyzeFile((folder / "ramp.dng").string(), 1), 0);
  zv_host host;
  const std::vector<int32_t> predicted = renderer.Predict(host);
  EXPECT_LE(std::abs(predicted[0]), 500);

  // The working values go into the file's settings.
  renderer.SetWorkingTone(1, 35);
  ASSERT_EQ(renderer.ExportDNG(Renderer::kWorkingValues, (folder / "out.dng").string()), Renderer::kSucceeded);
  // A number past the last set of values is refused, though the same negative has just been
  // written successfully.
  EXPECT_EQ(renderer.ExportDNG(Renderer::kExternalValues + 1, (folder / "other.dng").string()), Renderer::kFailed);
  const Bytes written = ReadFile(folder / "out.dng");
  dng_stream stream(written);
  const auto read = ReadNegative(host, stream);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->DefaultCropArea().W(), 96u);
  // Position 1 of the working tone is contrast, so the 35 set above comes back under that setting.
  EXPECT_EQ(read->ReadSettingsFromXMP().fAdjust.fValues[kContrast2012], 35);

  // A borrowed negative is not the renderer's to write.
  const auto negative = MakeTestNegative(Ramp(96, 64));
  const zv_params params = SettingsFor(*negative);
  // This opening replaces the adopted negative. The neutral values are a valid set, so the failure
  // below comes from the borrowing alone.
  ASSERT_EQ(renderer.Analyze(negative.get(), &params.fAdjust, params.fCrop, 1), 0);
  EXPECT_EQ(renderer.ExportDNG(Renderer::kNeutralValues, (folder / "borrowed.dng").string()), Renderer::kFailed);
}

// Taken over or borrowed, the same picture with the same settings is analysed alike.
TEST(ToneEngineAccess, AnAdoptedNegativeIsPredictedAsTheBorrowedOne) {
  zv_host host;
  const auto borrowed = MakeTestNegative(Ramp(96, 64));
  const zv_params params = SettingsFor(*borrowed);
  RendererFotokern fromBorrowed("fotokern"), fromAdopted("fotokern");
  ASSERT_EQ(fromBorrowed.Analyze(borrowed.get(), &params.fAdjust, params.fCrop, 1), 0);
  // No settings are stored in this negative, so the adopted route has to arrive at the same
  // defaults that SettingsFor gives the borrowed one. The predictions are compared exactly,
  // without a tolerance.
  ASSERT_EQ(fromAdopted.AnalyzeNegative(MakeTestNegative(Ramp(96, 64)), 1), 0);
  EXPECT_EQ(fromAdopted.Predict(host), fromBorrowed.Predict(host));
}

}  // namespace
}  // namespace test
