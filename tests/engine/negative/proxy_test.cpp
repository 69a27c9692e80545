/*
 * Converts a small grey negative to a proxy, saves it as a DNG, reads it back and measures how
 * close the rebuilt stage 3 image is to the one in memory. Convert must run before SavedPSNR,
 * which leaves the reread negative in fCopy for further checks. A separate test covers string
 * scrambling.
 */
#include <gtest/gtest.h>

#include "foundation/host/engine_host.h"
#include "ingest/export/engine_image_writer.h"
#include "negative/jpeg_image.h"
#include "negative/scrambler.h"
#include "support/dng_files.h"

namespace {

class Proxy : public testing::Test {
 protected:
  /// From linear data, with a crop of 600 by 400.
  void Convert(PixelType type, const test::SampleFunction& scene, uint32_t side, uint64_t pixels = 0) {
    fNegative = dng_negative::Make(fHost);
    fNegative->SetModelName("Grey");
    fNegative->SetColorChannels(1);
    fNegative->SetColorimetricReference(fReference);
    fNegative->SetDefaultCropOrigin(8, 4);
    fNegative->SetDefaultCropSize(600, 400);
    // Recorded while the crop is still 600 by 400, so that this size survives the shrinking below.
    fNegative->SetDefaultOriginalSizes();
    fNegative->SetStage3Image(test::ImageOf({0, 0, 410, 620}, 1, type, scene));
    fNegative->SetStage3BlackLevel(fBlack);
    fNegative->ConvertToProxy(fHost, fWriter, side, pixels);
  }

  /// Stage 3 of the saved file, against that of the negative, with black at 0 in both.
  double SavedPSNR() {
    fCopy = test::ReadRawNegative(fHost, test::DNGOf(*fNegative));
    EXPECT_FALSE(fCopy->IsDamaged());
    fCopy->BuildStage2Image(fHost);
    fCopy->BuildStage3Image(fHost);
    const auto light = [](const dng_negative& negative) {
      const test::Pixels pixels(*negative.Stage3Image());
      const double black = negative.Stage3BlackLevelNormalized();
      return test::Pixels(pixels.area, 1, [&](int32_t row, int32_t col, uint32_t) {
        // The two negatives may code black at different levels, so it is subtracted and the rest
        // stretched to 1; values under black count as 0.
        return std::max((pixels(row, col) - black) / (1 - black), 0.0);
      });
    };
    return test::PSNR(light(*fCopy), light(*fNegative));
  }

  zv_host fHost;
  zv_image_writer fWriter;
  uint32_t fReference = kSceneReferred;
  uint16_t fBlack = 0;
  std::unique_ptr<dng_negative> fNegative;
  std::unique_ptr<dng_negative> fCopy;
};

TEST_F(Proxy, EightBitCodesDecodeToStage3) {
  // A picture that is not scene-referred is coded from its darkest level whatever its black.
  for (const auto& [reference, black] :
       {std::pair{kSceneReferred, 0}, {kSceneReferred, 10000}, {kOutputReferred, 0}, {kOutputReferred, 10000}}) {
    fReference = reference;
    fBlack = static_cast<uint16_t>(black);
    Convert(PixelType::kUint16, test::SmoothScene, 205);
    // The long side is limited to 205, and 400 * 205 / 600 = 136.7 rounds to 137.
    EXPECT_EQ(fNegative->RawImage().Size(), dng_point(137, 205));
    EXPECT_EQ(fNegative->RawImage().GetPixelType(), PixelType::kUint8);
    EXPECT_GT(SavedPSNR(), 48) << reference << " " << black;
    EXPECT_EQ(fCopy->OriginalDefaultFinalSize(), dng_point(400, 600));
  }
}

TEST_F(Proxy, LossyTilesAreSavedAndKeptAsTheyAre) {
  fHost.SetSaveDNGVersion(kDNGVersion1_4);
  Convert(PixelType::kUint16, test::SmoothScene, 0);
  EXPECT_EQ(fNegative->RawImage().Size(), dng_point(400, 600));
  EXPECT_GT(SavedPSNR(), 45);

  const dng_jpeg_image* const tiles = fCopy->RawJPEGImage();
  ASSERT_NE(tiles, nullptr);
  EXPECT_EQ(tiles->FindDigest(fHost), fNegative->RawJPEGImage()->FindDigest(fHost));
  // Tiles that are already lossy are left alone, down to the same object, since coding them again
  // would lose more.
  fCopy->ConvertToProxy(fHost, fWriter);
  EXPECT_EQ(fCopy->RawJPEGImage(), tiles);

  // DNG 1.3 has no lossy JPEG tiles, so this copy has to hold the pixels in another form.
  const auto older = test::ReadRawNegative(fHost, test::DNGOf(*fCopy, {.fMaxBackwardVersion = kDNGVersion1_3}));
  EXPECT_EQ(older->RawJPEGImage(), nullptr);
  EXPECT_FALSE(older->IsDamaged());
}

TEST_F(Proxy, FloatsAreHalvedInDepth) {
  Convert(PixelType::kFloat, test::SmoothScene, 500, 10000);
  // The limit of 10000 pixels is tighter than the side of 500: at 3:2, sqrt(10000 * 1.5) = 122.5
  // gives 122 by 81, or 9882 pixels.
  EXPECT_EQ(fNegative->RawImage().Size(), dng_point(81, 122));
  EXPECT_EQ(fNegative->WhiteLevel(), 32768U);
  EXPECT_GT(SavedPSNR(), 70);
}

TEST(Scrambler, HidesPrintableTextReversibly) {
  const std::string name = "Model ~9\tcaméra";
  const std::string hidden = ScrambleString(name, Scrambling::kScramble);
  EXPECT_EQ(hidden.find("Model"), std::string::npos);
  // Bytes outside printable ASCII keep their value and place, so the accented letter stays where
  // it was.
  EXPECT_EQ(hidden.find("é"), name.find("é"));
  EXPECT_EQ(ScrambleString(hidden, Scrambling::kUnscramble), name);
}

}  // namespace
