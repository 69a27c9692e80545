/*
 * Checks that written DNG files keep their samples and metadata, and that damage to them is
 * noticed. Most tests make a negative, write it with DNGOf, read it back with ReadRawNegative and
 * compare the two. LibRaw and ExifTool act as independent readers, so an error shared by the
 * writer and the reader would still show. Damage is tested by changing a bit in the written bytes,
 * which must then disagree with the digest stored in the file.
 */
#include <gtest/gtest.h>

#include "../samples.h"
#include "../tiff_files.h"
#include "negative/profiles/camera_profile.h"
#include "negative/sensor/linearization_info.h"
#include "negative/writer/preview.h"
#include "support/dng_files.h"
#include "support/parsed_tiff.h"
#include "support/temporary_folder.h"

namespace {

using test::ByteOrder;
using test::Bytes;

/// The whole sensor, as unprocessed_raw writes it: big-endian samples at the end of a PGM file.
Bytes SampleBytesByLibRaw(const Bytes& file, size_t size) {
  const test::TemporaryFolder folder;
  test::WriteFile(folder.Path() / "raw.dng", file);
  const auto result = test::RunCommand({"unprocessed_raw", "-q", folder.Path() / "raw.dng"});
  EXPECT_EQ(result.status, 0) << result.output;
  const Bytes pgm = test::ReadFile(folder.Path() / "raw.dng.pgm");
  // Taking the last bytes avoids parsing the text header of the PGM. If the file is shorter than
  // expected, all of it is taken and the caller's comparison fails.
  Bytes samples(pgm.end() - static_cast<ptrdiff_t>(std::min(size, pgm.size())), pgm.end());
  // Turns the 16-bit samples little-endian, the order in which the callers hold their own.
  for (size_t i = 0; i + 1 < samples.size(); i += 2) std::swap(samples[i], samples[i + 1]);
  return samples;
}

/// With most of what a DNG can say.
std::unique_ptr<dng_negative> RichNegative(dng_host& host) {
  auto negative = test::Photograph(host, {300, 420}, test::Noise);
  // Later values depend on this area of 298 rows and 416 columns. The masked area is the four
  // columns to its left, the crop ends inside it at column 6 + 400 = 406 and row 8 + 280 = 288,
  // and the vertical black deltas need one entry for each of its rows.
  negative->SetActiveArea({2, 4, 300, 420});
  negative->SetMaskedAreas(std::array{dng_rect(0, 0, 300, 4)});
  negative->SetDefaultCropOrigin(6, 8);
  negative->SetDefaultCropSize(400, 280);
  negative->SetDefaultUserCrop({1, 10}, {0, 1}, {1, 1}, {9, 10});
  negative->SetOriginalSizes({2800, 4000});
  negative->SetQuadBlacks(255, 256, 257.5, 258);
  negative->SetBlackLevelDeltaV(std::vector(298, -0.25));
  negative->SetBaselineExposure(0.35);
  negative->SetNoiseProfile(dng_noise_profile({{1e-4, 1e-6}}));
  negative->SetLocalName("Caméra");
  negative->SetOriginalRawFileName("first.raw");
  negative->Metadata().SetBaseOrientation(dng_orientation::FromTIFF(6));
  negative->GetExif()->SetExposureTime(1.0 / 60);

  auto extra = std::make_unique<dng_camera_profile>(negative->ProfileByIndex(0));
  dng_hue_sat_map table;
  table.SetDivisions(3, 2);
  // Only the second of the two saturation steps is changed, with hue shifts of 0, 5 and 10
  // degrees.
  for (uint32_t hue = 0; hue < 3; ++hue) table.SetDelta(hue, 1, 0, {5.0F * hue, 1.25F, 1});
  extra->SetName("Second");
  extra->SetLookTable(table);
  extra->SetHueSatDeltas1(table);
  extra->SetToneCurve({{{0, 0}, {0.25, 0.5}, {1, 1}}});
  negative->AddProfile(std::move(extra));
  return negative;
}

TEST(DNGFile, LibRawReadsTheSamplesThatWeWrite) {
  zv_host host;
  const auto negative = test::Photograph(host, {330, 500}, test::Noise);
  // Taken before writing, as the common reference for LibRaw and for our own reader.
  const Bytes samples = test::SampleBytes(*negative->Stage1Image());
  for (const bool uncompressed : {false, true}) {
    for (const ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
      const Bytes file = test::DNGOf(*negative, {.fUncompressed = uncompressed}, order);
      EXPECT_TRUE(SampleBytesByLibRaw(file, samples.size()) == samples);
      EXPECT_TRUE(test::SampleBytes(*test::ReadRawNegative(host, file)->Stage1Image()) == samples);
    }
  }
}

TEST(DNGFile, CameraFilesGiveTheSamplesOfLibRaw) {
  SKIP_WITHOUT_SAMPLES();
  zv_host host;
  for (const auto& path : test::SamplesIn("dng")) {
    const Bytes file = test::ReadFile(path);
    const auto negative = test::ReadRawNegative(host, file);
    Bytes ours = test::SampleBytes(*negative->Stage1Image());
    // LibRaw has already been through the table.
    const auto& table = negative->GetLinearizationInfo()->fLinearizationTable;
    // Steps by two bytes a sample, and does nothing for a file without a table.
    for (size_t i = 0; i < ours.size() && !table.empty(); i += 2) {
      // Samples beyond the table take its last entry: with 1024 entries, a sample of 2000 becomes
      // entry 1023.
      StoreLittleEndian(&ours[i], table[std::min<size_t>(LoadLittleEndian<uint16_t>(&ours[i]), table.size() - 1)]);
    }
    EXPECT_TRUE(SampleBytesByLibRaw(file, ours.size()) == ours) << path;
  }
}

TEST(DNGFile, ExifToolFindsNoError) {
  zv_host host;
  const test::TemporaryFolder folder;
  const auto negative = RichNegative(host);
  for (const bool uncompressed : {false, true}) {
    test::WriteFile(folder.Path() / "rich.dng", test::DNGOf(*negative, {.fUncompressed = uncompressed}));
    // The option -a is needed because the file has two profile names, and ExifTool otherwise shows
    // only one of tags with the same name.
    const auto result =
        test::RunCommand({"exiftool", "-a", "-s", "-validate", "-error", "-warning", "-DNGBackwardVersion",
                          "-ProfileName", "-ExposureTime", folder.Path() / "rich.dng"});
    for (const char* expected : {": OK", "1.1.0.0", "Test profile", "Second", "1/60"}) {
      EXPECT_NE(result.output.find(expected), std::string::npos) << result.output;
    }
  }
}

TEST(DNGFile, SavingAgainChangesNothing) {
  zv_host host;
  const auto original = RichNegative(host);
  // Written big-endian, so that values which are not swapped on the way back show up as
  // differences.
  const auto copy = test::ReadRawNegative(host, test::DNGOf(*original, {}, ByteOrder::kBigEndian));

  EXPECT_FALSE(copy->IsDamaged());
  EXPECT_EQ(copy->RawDataUniqueID(), original->RawDataUniqueID());
  EXPECT_EQ(copy->LocalName(), "Caméra");
  EXPECT_EQ(copy->Orientation().GetTIFF(), 6U);
  EXPECT_EQ(copy->OriginalDefaultFinalSize(), dng_point(2800, 4000));
  EXPECT_EQ(copy->DefaultUserCropR(), dng_urational(9, 10));
  // Compared exactly, although the file stores this number as a fraction: 0.35 must come back as
  // the very same double.
  EXPECT_EQ(copy->BaselineExposure(), 0.35);
  EXPECT_EQ(copy->NoiseProfile().NoiseFunction(0).Offset(), 1e-6);
  ASSERT_EQ(copy->ProfileCount(), 2U);
  for (const uint32_t i : {0, 1})
    EXPECT_EQ(copy->ProfileByIndex(i).ProfileID(), original->ProfileByIndex(i).ProfileID());

  for (dng_negative* negative : {original.get(), copy.get()}) negative->BuildStage2Image(host);
  EXPECT_TRUE(test::SampleBytes(*copy->Stage2Image()) == test::SampleBytes(*original->Stage2Image()));
}

TEST(DNGFile, OneFlippedSampleMarksTheFileAsDamaged) {
  zv_host host;
  for (const uint32_t version : {kDNGVersion1_1, kDNGVersion1_4}) {
    Bytes file = test::DNGOf(*test::Photograph(host, {20, 30}, test::Noise),
                             {.fMaxBackwardVersion = version, .fUncompressed = true});
    EXPECT_FALSE(test::ReadRawNegative(host, file)->IsDamaged());
    // This relies on the samples lying at the end of the file and being uncompressed, so that the
    // flipped bit changes a pixel and neither a tag nor a compressed code.
    file[file.size() - 100] ^= 1;
    EXPECT_TRUE(test::ReadRawNegative(host, file)->IsDamaged());
  }
}

// Each tile is read back for its digest by the thread that decoded it, while others write the tiles beside it.
TEST(DNGFile, TilesDigestedOnTheThreadsThatDecodeThemGiveTheStoredDigest) {
  zv_host host;
  host.SetThreadCount(4);
  // The writer's tiles of so large a mosaic are those of the digest, and they reach beyond its right and lower edges.
  Bytes file = test::DNGOf(*test::Photograph(host, {500, 760}, test::Noise));
  const test::ParsedTiff parsed(file);
  const dng_ifd& raw = parsed.fInfo.MainIFD();
  // Tiles of 256 cover 500 by 760 with two rows of three, reaching 512 by 768. The last of them is
  // therefore number 5, which is damaged below.
  ASSERT_EQ(dng_point(raw.fTileLength, raw.fTileWidth), dng_point(256, 256));

  const auto negative = test::ReadRawNegative(host, file);
  EXPECT_FALSE(negative->IsDamaged());
  const dng_fingerprint stored = negative->NewRawImageDigest();
  // Cleared first, so that the digest compared is worked out anew from the pixels that were read.
  negative->ClearRawImageDigests();
  negative->FindNewRawImageDigest(host);
  EXPECT_EQ(negative->NewRawImageDigest(), stored);

  // A changed bit inside the last tile's codes changes its pixels, unless it breaks them.
  file.at(raw.fTileOffset[5] + raw.fTileByteCount[5] / 2) ^= 0x10;
  // Both outcomes are accepted: the codes no longer decode and an exception is thrown, or they
  // decode to other pixels and the negative is marked. Only a reading that notices nothing fails
  // the test.
  try {
    EXPECT_TRUE(test::ReadRawNegative(host, file)->IsDamaged());
  } catch (const dng_exception&) {
  }
}

TEST(DNGFile, EveryKindOfSampleSurvivesOnManyThreads) {
  struct Case {
    PixelType fType;
    uint32_t fBits;
    uint32_t fCompression;
  };
  zv_host host;
  // The compression listed is the one expected when compression is allowed. JPEG is its lossless
  // kind here, since the samples have to come back equal.
  for (const auto [type, bits, compression] : {Case{PixelType::kUint8, 8, kCompressionJPEG},
                                               {PixelType::kUint32, 32, kCompressionDeflate},
                                               {PixelType::kFloat, 16, kCompressionDeflate},
                                               {PixelType::kFloat, 24, kCompressionDeflate},
                                               {PixelType::kFloat, 32, kCompressionDeflate}}) {
    for (const int variant : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, variant " << variant);
      // Variant 0 is a compressed mosaic, variant 1 has three compressed planes, and variant 2 has
      // the same planes uncompressed. The mosaic is written little-endian and the others
      // big-endian.
      const bool mosaic = variant == 0, uncompressed = variant == 2;
      const auto negative = test::MakeRawNegative(
          host, test::Samples::MakeImage(host, {150, 430}, mosaic ? 1 : 3, type, test::NoiseBelow(256)),
          {.fMosaic = mosaic, .fBlackLevel = 0, .fWhiteLevel = 255});
      // The samples stay below 256 because they must survive even 16-bit floats, which hold whole
      // numbers exactly only up to 2048.
      negative->SetRawFloatBitDepth(bits);
      const Bytes file = test::DNGOf(*negative, {.fUncompressed = uncompressed},
                                     mosaic ? ByteOrder::kLittleEndian : ByteOrder::kBigEndian);

      const test::ParsedTiff parsed(file);
      EXPECT_EQ(parsed.fInfo.MainIFD().fBitsPerSample[0], bits);
      EXPECT_EQ(parsed.fInfo.MainIFD().fCompression, uncompressed ? kCompressionNone : compression);
      const auto copy = test::ReadRawNegative(host, file);
      EXPECT_FALSE(copy->IsDamaged());
      EXPECT_TRUE(test::SampleBytes(*copy->Stage1Image()) == test::SampleBytes(*negative->Stage1Image()));
    }
  }
}

TEST(DNGFile, VastFloatsStayLargeIn24Bits) {
  zv_host host;
  // The largest finite 24-bit float is near 1.8e19, so 1e30 does not fit. What comes back must
  // keep its sign and stay beyond 1e19, and must not wrap to something small.
  const auto vast = [](int32_t, int32_t col, uint32_t) { return col % 2 ? 1e30 : -1e30; };
  const auto negative = test::MakeRawNegative(host, test::Samples::MakeImage(host, {2, 2}, 1, PixelType::kFloat, vast));
  negative->SetRawFloatBitDepth(24);
  const test::Samples samples(*test::ReadRawNegative(host, test::DNGOf(*negative))->Stage1Image());
  EXPECT_LT(samples(0, 0), -1e19);
  EXPECT_GT(samples(0, 1), 1e19);
}

TEST(DNGFile, CarriesTheMaskAndPreviews) {
  zv_host host;
  const auto negative = test::Photograph(host, {40, 60}, test::Noise, {.fMosaic = false});
  negative->SetTransparencyMask(test::ImageOf({0, 0, 40, 60}, 1, PixelType::kUint8, test::Noise));

  auto raw = std::make_unique<dng_raw_preview>();
  raw->fImage = test::ImageOf({0, 0, 10, 15}, 3, PixelType::kFloat, test::SmoothScene);
  raw->fInfo.fSettingsName = "Draft";
  auto mask = std::make_unique<dng_mask_preview>();
  mask->fImage = test::ImageOf({0, 0, 10, 15}, 1, PixelType::kUint8, test::Flat({1}));
  dng_preview_list previews;
  previews.Append(std::move(raw));
  previews.Append(std::move(mask));

  // The options hold only a pointer to the list, so the previews must live until the file is
  // written.
  const Bytes file = test::DNGOf(*negative, {.fPreviews = &previews});
  EXPECT_EQ(test::SampleBytes(*test::ReadRawNegative(host, file)->TransparencyMask()),
            test::SampleBytes(*negative->TransparencyMask()));

  test::ParsedTiff parsed(file);
  // The previews follow in the order in which they were appended, as directories 2 and 3, behind
  // the two for the image and its mask.
  ASSERT_EQ(parsed.fInfo.fIFD.size(), 4U);
  EXPECT_EQ(parsed.fInfo.fShared->fDNGBackwardVersion, kDNGVersion1_4);
  const dng_ifd& preview = *parsed.fInfo.fIFD[2];
  EXPECT_EQ(preview.fPreviewInfo.fSettingsName, "Draft");
  // The float preview is allowed a small difference, unlike the masks, which are compared exactly.
  EXPECT_LT(
      test::MaxDifference(test::Pixels(*test::ReadDirectoryImage(host, preview, parsed.fStream)), test::SmoothScene),
      1e-3);
  // The flat value 1 becomes 255 in eight bits, for each of the 10 * 15 = 150 pixels.
  EXPECT_EQ(test::SampleBytes(*test::ReadDirectoryImage(host, *parsed.fInfo.fIFD[3], parsed.fStream)), Bytes(150, 255));
}

}  // namespace
