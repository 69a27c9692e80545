/*
 * Follows a negative from the tags of a file through its image stages to the digests that guard
 * its samples. The parsing tests build small TIFF files in memory, make a negative from them and
 * compare its getters with values worked out by hand. The stage tests set a raw image directly,
 * build stages 2 and 3 in that order and check which image is kept for saving. The digest tests
 * recompute the hashes independently, in plain loops, and compare them with those of the negative.
 */
#include "negative/negative.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/negative/samples.h"
#include "metadata/xmp/xmp.h"
#include "negative/profiles/color_spec.h"
#include "negative/sensor/linearization_info.h"
#include "negative/sensor/mosaic_info.h"
#include "support/files.h"
#include "support/parsed_tiff.h"
#include "support/raises.h"
#include "support/tiff_builder.h"

namespace {

using test::MinimalDNG;
using test::Samples;
using test::TiffBuilder;

TEST(NegativeParsing, TakesItsDescriptionFromTheTags) {
  constexpr std::string_view kPacket =
      R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description)"
      R"( xmlns:xmp="http://ns.kiravo.example/test/" xmp:Label="Red"/></rdf:RDF>)";
  test::ParsedTiff file(TiffBuilder(true).Finish(MinimalDNG()
                                                     .Set(kTagOrientation, kTypeShort, {6})
                                                     .Set(kTagActiveArea, kTypeShort, {2, 0, 6, 8})
                                                     .Set(kTagMaskedAreas, kTypeShort, {0, 0, 2, 8})
                                                     .Set(kTagDefaultCropOrigin, kTypeRational, {1, 0})
                                                     .Set(kTagDefaultCropSize, kTypeShort, {6, 4})
                                                     .Set(kTagDefaultScale, kTypeRational, {1, 2})
                                                     .Set(kTagLinearizationTable, kTypeShort, {0, 10, 1000})
                                                     .Set(kTagBlackLevelDeltaV, kTypeSRational, {0, 1, -1, 0.5})
                                                     .Set(kTagAnalogBalance, kTypeRational, {2, 4, 8})
                                                     .Set(kTagAsShotNeutral, kTypeRational, {1, 2, 0.5})
                                                     .Set(kTagAsShotWhiteXY, kTypeRational, {0.3, 0.3})
                                                     .Set(kTagLinearResponseLimit, kTypeRational, {0.3})
                                                     .Set(kTagShadowScale, kTypeRational, {1.5})
                                                     .Set(kTagNoiseProfile, kTypeDouble, {0.04, 0.05})
                                                     .Set(kTagIPTC, kTypeLong, {0x1C000000, 0})
                                                     .SetText(kTagXMP, kPacket)));
  ASSERT_TRUE(file.fInfo.IsValidDNG());
  const auto negative = file.MakeNegative();

  EXPECT_EQ(negative->ModelName().Str(), "Digital Negative");
  EXPECT_EQ(negative->Orientation(), dng_orientation::kRotate90CW);
  // The crop tags give the horizontal value first: origin (1, 0) and size (6, 4) become columns 1
  // to 7 and rows 0 to 4. The vertical scale of 2 then makes the final height 4 * 2 = 8, with the
  // width still 6.
  EXPECT_EQ(negative->DefaultCropArea(), dng_rect(0, 1, 4, 7));
  EXPECT_EQ(negative->OriginalDefaultFinalSize(), dng_point(8, 6));
  // The balance is relative to its first entry: 8 / 2 = 4. The neutral is divided by its largest
  // entry, so (1, 2, 0.5) becomes (0.5, 1, 0.25).
  EXPECT_EQ(negative->AnalogBalance(2), 4);
  EXPECT_EQ(negative->CameraNeutral(), dng_vector_3(0.5, 1, 0.25));
  // The file has both a neutral and a white point, and the neutral takes precedence.
  EXPECT_FALSE(negative->HasCameraWhiteXY());
  // The stored 0.3 and 1.5 are not accepted, and both getters report 1.
  EXPECT_EQ(negative->LinearResponseLimit(), 1);
  EXPECT_EQ(negative->ShadowScale(), 1);
  // The single pair of noise values serves plane 2 as well: sqrt(0.04 * 1 + 0.05) = 0.3.
  EXPECT_NEAR(negative->NoiseProfile().NoiseFunction(2).Evaluate(1), 0.3, 1e-12);

  const dng_linearization_info& levels = *negative->GetLinearizationInfo();
  EXPECT_EQ(levels.fLinearizationTable, (std::vector<uint16_t>{0, 10, 1000}));
  EXPECT_EQ(levels.MaxBlackLevel(0), 1);
  EXPECT_EQ(levels.fMaskedAreas.size(), 1U);

  const auto metadata = negative->CloneMetadata();
  EXPECT_EQ(metadata->XMP().GetString("http://ns.kiravo.example/test/", "Label"), "Red");
  // The two longs make eight bytes, 1C and seven zeros. Three trailing zeros count as padding,
  // which leaves the five bytes hashed here.
  EXPECT_EQ(metadata->IPTCDigest(false), FingerprintOf(test::Bytes{0x1C, 0, 0, 0, 0}));
  // A packet that cannot be parsed leaves no digest behind, but the properties read earlier must
  // survive it.
  metadata->SetEmbeddedXMP(file.fHost, AsBytes("<broken"));
  EXPECT_TRUE(metadata->EmbeddedXMPDigest().IsNull());
  EXPECT_TRUE(metadata->XMP().Exists("http://ns.kiravo.example/test/", "Label"));

  // The fourth channel is a second green and takes over its balance, 4 / 2 = 2. The neutral has to
  // grow with it, or the color spec would disagree about the number of channels.
  ASSERT_TRUE(negative->SetFourColorBayer());
  EXPECT_EQ(negative->AnalogBalance(3), 2);
  EXPECT_EQ(negative->MakeColorSpec({})->Channels(), negative->CameraNeutral().Count());
}

TEST(NegativeParsing, BlocksLargerThanTheFileAreRefusedUnread) {
  for (const uint32_t code : {kTagXMP, kTagIPTC, kTagLinearizationTable, kTagBlackLevelDeltaH}) {
    // The tag claims 0xFFFFFF00 values while five bytes are present, so the error has to come from
    // comparing the claim with the length of the file.
    test::ParsedTiff file(TiffBuilder().Finish(MinimalDNG().Set(code, kTypeByte, {1, 2, 3, 4, 5}, 0xFFFFFF00)));
    EXPECT_RAISES(kErrorEndOfFile, file.MakeNegative());
  }
}

TEST(NegativeParsing, AFewBytesCannotClaimAVastImage) {
  // Refuses what any one picture of this file could need.
  struct SmallAllocator final : dng_memory_allocator {
    std::unique_ptr<dng_memory_block> Allocate(size_t size) override {
      // The limit of 1 MiB turns an early allocation into kErrorMemoryFull. The test expects
      // kErrorBadFormat, which shows that the claimed 20000 by 20000 pixels are weighed against
      // the file before memory is requested.
      if (size > 1 << 20) ThrowDngError(kErrorMemoryFull);
      return dng_memory_allocator::Allocate(size);
    }
  } allocator;
  for (const uint32_t compression : {kCompressionNone, kCompressionJPEG, kCompressionDeflate}) {
    SCOPED_TRACE(compression);
    test::ParsedTiff file(
        TiffBuilder().Finish(MinimalDNG(20000, 20000).Set(kTagCompression, kTypeShort, {1.0 * compression})));
    // The limited allocator serves just the reading of the image; the negative itself is made with
    // the file's own host.
    dng_host host(&allocator);
    const auto negative = file.MakeNegative();
    EXPECT_RAISES(kErrorBadFormat, negative->ReadStage1Image(host, file.fStream, file.fInfo));
  }
}

TEST(NegativeParsing, RealFilesAgreeWithExifTool) {
  SKIP_WITHOUT_SAMPLES();
  for (const auto& path : test::SamplesIn("dng")) {
    test::ParsedTiff file(test::ReadFile(path));
    ASSERT_TRUE(file.fInfo.IsValidDNG()) << path;
    const auto negative = file.MakeNegative();

    std::istringstream judge(
        test::RunCommand({"exiftool", "-n", "-s3", "-UniqueCameraModel", "-WhiteLevel", "-AsShotNeutral", path})
            .output);
    std::string model;
    uint32_t white = 0;
    dng_vector_3 neutral;
    // The model is read as a whole line because it may contain spaces; the numbers after it are
    // split at white space.
    std::getline(judge, model) >> white >> neutral[0] >> neutral[1] >> neutral[2];
    EXPECT_EQ(negative->ModelName().Str(), model);
    EXPECT_EQ(negative->WhiteLevel(), white);
    // CameraNeutral() is scaled to a largest entry of 1, so the judge's neutral is scaled likewise
    // before the comparison.
    EXPECT_NEAR(negative->CameraNeutral()[0], neutral[0] / neutral.MaxEntry(), 1e-6);
  }
}

class NegativeStages : public testing::Test {
 protected:
  // Starts again with a fresh negative, since building consumes the stage 1 image and the opcode
  // lists. The settings of fHost are not reset and carry over to the next round.
  void Restart(PixelType type = PixelType::kUint16) {
    fNegative = dng_negative::Make(fHost);
    fNegative->SetStage1Image(Samples::MakeImage(fHost, {40, 60}, 1, type, test::NoiseBelow(4096)));
    fNegative->SetBayerMosaic(1);
    fNegative->SetDefaultCropOrigin(2, 2);
    fNegative->SetDefaultCropSize(56, 36);
  }
  void Build() {
    fNegative->BuildStage2Image(fHost);
    fNegative->BuildStage3Image(fHost);
  }

  zv_host fHost;
  std::unique_ptr<dng_negative> fNegative;
};

// Leaves the image alone, but its private ID has no stored form. A list that holds it cannot be
// saved, so the raw image has to be taken after that list has run.
struct IdleOpcode : dng_opcode {
  IdleOpcode() : dng_opcode(kOpcodePrivate) {}
  void Apply(dng_host&, dng_negative&, std::unique_ptr<dng_image>&) override {}
};

TEST_F(NegativeStages, TheRawImageIsTheEarliestThatCanBeSaved) {
  using enum RawImageStage;
  // A private opcode in list 2 moves the saved image to kPostOpcode2, still one plane with its
  // mosaic but no longer with linearization info. When linear DNG is requested, one in list 1
  // costs nothing, because the image is taken after the demosaic anyway.
  const struct {
    uint32_t fVersion;
    bool fLinear;
    uint32_t fPrivateList;
    RawImageStage fStage;
  } kCases[] = {
      {kDNGVersion1_4, false, 0, kPreOpcode1},  {kDNGVersion1_4, false, 1, kPostOpcode1},
      {kDNGVersion1_4, false, 2, kPostOpcode2}, {kDNGVersion1_4, true, 1, kPreOpcode3},
      {kDNGVersion1_4, true, 3, kPostOpcode3},  {kDNGVersionNone, false, 1, kNone},
  };
  for (const auto& c : kCases) {
    Restart();
    fHost.SetSaveDNGVersion(c.fVersion);
    fHost.SetSaveLinearDNG(c.fLinear);
    // The null entry lets fPrivateList index the array directly: 1 to 3 name a list and 0 means no
    // private opcode.
    dng_opcode_list* lists[] = {nullptr, &fNegative->OpcodeList1(), &fNegative->OpcodeList2(),
                                &fNegative->OpcodeList3()};
    if (c.fPrivateList) lists[c.fPrivateList]->Append(std::make_unique<IdleOpcode>());
    // Linearising changes every sample, and must not change those kept for saving.
    fNegative->SetWhiteLevel(4095);
    Build();

    EXPECT_EQ(fNegative->GetRawImageStage(), c.fStage);
    // This and the checks below compare stages by the order of the enumerators, in which kNone has
    // to come after kPreOpcode3.
    EXPECT_EQ(fNegative->RawImage().Planes(), c.fStage >= kPreOpcode3 ? 3U : 1U);
    if (c.fStage == kPreOpcode1 || c.fStage == kPostOpcode1) {
      EXPECT_EQ(Samples(fNegative->RawImage()).LargestDifferenceFrom(test::NoiseBelow(4096)), 0);
    }
    EXPECT_EQ(fNegative->GetMosaicInfo() != nullptr, c.fStage < kPreOpcode3);
    EXPECT_EQ(fNegative->GetLinearizationInfo() != nullptr, c.fStage < kPostOpcode2);
    EXPECT_TRUE(!c.fPrivateList || lists[c.fPrivateList]->IsEmpty());
    // The earlier stages must be released once stage 3 exists; the raw image kept for saving is
    // reached through RawImage().
    EXPECT_TRUE(!fNegative->Stage1Image() && !fNegative->Stage2Image());
  }

  Restart(PixelType::kFloat);
  // Floating point samples cannot be saved as DNG 1.3, so the build has to fail rather than keep a
  // raw image that could not be written.
  fHost.SetSaveDNGVersion(kDNGVersion1_3);
  EXPECT_RAISES(kErrorNotImplemented, Build());
}

TEST_F(NegativeStages, TheCropAndTheMaskFollowTheDemosaic) {
  Restart();
  fNegative->SetTransparencyMask(Samples::MakeImage(fHost, {40, 60}, 1, PixelType::kUint8, test::NoiseBelow(256)));
  // A crop width of 56 reduced to 14 means a demosaic at a quarter of the size: 40 by 60 becomes
  // 10 by 15. The crop origin 2 / 4 = 0.5 rounds to 1, and the crop size becomes 9 by 14. The mask
  // has to shrink with the picture.
  fHost.SetPreferredSize(14);
  Build();
  EXPECT_TRUE(fNegative->IsPreview());
  EXPECT_EQ(fNegative->DefaultCropArea(), dng_rect(1, 1, 10, 15));
  EXPECT_EQ(fNegative->TransparencyMask()->Size(), dng_point(10, 15));

  Restart();
  fNegative->SetFujiMosaic(0);
  // The height is 3.6e9 / 1e8 = 36. This mosaic doubles the rows, and doubling the numerator would
  // exceed 32 bits. The crop becomes rows 4 to 76, while the final height stays 36.
  fNegative->SetDefaultCropSize({56, 1}, {3'600'000'000, 100'000'000});
  fHost.SetPreferredSize(0);
  Build();
  EXPECT_EQ(fNegative->DefaultCropArea(), dng_rect(4, 2, 76, 58));
  EXPECT_EQ(fNegative->RawToFullScaleV(), 1);
  EXPECT_EQ(fNegative->DefaultFinalHeight(), 36U);
}

/// The digest of an area, with each sample as `Sample` and either the planes or the pixels one after another.
template <class Sample>
dng_fingerprint DigestOf(const Samples::Function& valueAt, const dng_rect& area, uint32_t planes, bool planar) {
  dng_md5_printer printer;
  for (uint32_t i = 0; i < area.PixelCount() * planes; ++i) {
    // With two planes, interleaved order maps i = 5 to pixel 2, plane 1. Planar order finishes all
    // pixels of one plane before it starts the next.
    const uint32_t pixel = planar ? i % area.PixelCount() : i / planes;
    const uint32_t plane = planar ? i / area.PixelCount() : i % planes;
    // The cast fixes how many bytes of each sample enter the hash, so the same values give
    // different digests as uint8_t and uint16_t.
    printer.ProcessValues(static_cast<Sample>(valueAt(area.t + pixel / area.W(), area.l + pixel % area.W(), plane)));
  }
  return printer.Result();
}

// Hashes the digests of tiles of 256 by 256, row by row, with the edge tiles cut short. The tiles
// are written out for an image of 270 by 300, so other sizes cannot be used here.
template <class Sample>
dng_fingerprint TiledDigestOf(const Samples::Function& valueAt, uint32_t planes) {
  dng_md5_printer printer;
  for (const dng_rect& tile :
       {dng_rect(0, 0, 256, 256), {0, 256, 256, 300}, {256, 0, 270, 256}, {256, 256, 270, 300}}) {
    printer.Process(DigestOf<Sample>(valueAt, tile, planes, true));
  }
  return printer.Result();
}

TEST(RawDigests, CoverTheBytesThatTheFormatNamesOnAnyThreads) {
  zv_host host;
  const Samples::Function values = test::NoiseBelow(256);
  const auto bytes = Samples::MakeImage(host, {270, 300}, 2, PixelType::kUint8, values);
  // This digest covers the whole image with interleaved planes, and 8-bit samples are widened to
  // 16 bits before they are hashed.
  EXPECT_EQ(dng_negative::FindImageDigest(host, *bytes), DigestOf<uint16_t>(values, bytes->Bounds(), 2, false));

  const auto negative = dng_negative::Make(host);
  negative->SetStage1Image(Samples::MakeImage(host, {270, 300}, 2, PixelType::kUint16, values));
  // With at most 256 table entries a sample fits in a byte, and the digest then covers bytes
  // although the image holds 16-bit samples. The digest of the round before is cleared so that it
  // cannot stand in for the new one.
  for (const size_t tableSize : {257, 256}) {
    negative->SetLinearization(std::vector<uint16_t>(tableSize));
    negative->ClearRawImageDigests();
    negative->FindNewRawImageDigest(host);
    EXPECT_EQ(negative->NewRawImageDigest(),
              tableSize > 256 ? TiledDigestOf<uint16_t>(values, 2) : TiledDigestOf<uint8_t>(values, 2));
  }

  negative->FindRawDataUniqueID(host);
  const dng_fingerprint id = negative->RawDataUniqueID();
  // The pixels stay the same, so a different ID shows that the user crop is part of it.
  negative->SetDefaultUserCrop({1, 2}, {0, 1}, {1, 1}, {1, 1});
  negative->RecomputeRawDataUniqueID(host);
  EXPECT_NE(negative->RawDataUniqueID(), id);
}

TEST(RawDigests, OneChangedSampleMarksTheFileAsDamaged) {
  const Samples::Function values = test::NoiseBelow(65536);
  const auto isDamaged = [&](uint32_t code, const dng_fingerprint& stored, bool changeSample) {
    const test::Bytes digest(stored.data.begin(), stored.data.end());
    test::ParsedTiff file(TiffBuilder().Finish(MinimalDNG(300, 270).SetBytes(code, kTypeByte, digest)));
    const auto negative = file.MakeNegative();
    negative->SetStage1Image(
        Samples::MakeImage(file.fHost, {270, 300}, 1, PixelType::kUint16, [&](int r, int c, int p) {
          // The exclusive or flips the lowest bit of the very last pixel. It lies in the smallest
          // corner tile, so a digest that skipped partial tiles would miss it.
          return static_cast<uint32_t>(values(r, c, p)) ^ (changeSample && r == 269 && c == 299);
        }));
    negative->ValidateRawImageDigest(file.fHost);
    return negative->IsDamaged();
  };

  dng_fingerprint whole = DigestOf<uint16_t>(values, {0, 0, 270, 300}, 1, false);
  for (const bool changeSample : {false, true}) {
    EXPECT_EQ(isDamaged(kTagRawImageDigest, whole, changeSample), changeSample);
    EXPECT_EQ(isDamaged(kTagNewRawImageDigest, TiledDigestOf<uint16_t>(values, 1), changeSample), changeSample);
  }
  // The stored digest now differs in its first byte alone, and the file must still count as
  // undamaged.
  whole.data[0] ^= 0xFF;
  EXPECT_FALSE(isDamaged(kTagRawImageDigest, whole, false));
}

}  // namespace
