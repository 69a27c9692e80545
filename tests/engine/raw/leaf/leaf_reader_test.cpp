#include "raw/leaf/reader.h"

#include <gtest/gtest.h>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/streams/stream.h"
#include "negative/codecs/lossless_jpeg.h"
#include "negative/profiles/camera_profile.h"
#include "negative/sensor/mosaic_info.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/leaf_bodies.h"
#include "raw/file_info.h"
#include "support/canon_files.h"
#include "support/raises.h"
#include "support/tiff_builder.h"

namespace {

constexpr uint32_t kWidth = 40;
constexpr uint32_t kHeight = 30;

/// A packet of the back's private data: its mark, version, name and value.
void AddPacket(std::vector<uint8_t>& data, std::string_view name, std::string_view value) {
  data.insert(data.end(), {'P', 'K', 'T', 'S', 0, 0, 0, 1});
  data.insert(data.end(), name.begin(), name.end());
  data.insert(data.end(), 40 - name.size(), 0);
  const auto size = static_cast<uint32_t>(value.size());
  data.insert(data.end(), {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)});
  data.insert(data.end(), value.begin(), value.end());
}

/// The size and coding of a back's mosaic.
struct MOSLayout {
  uint32_t fWidth = kWidth;
  uint32_t fHeight = kHeight;
  bool fLosslessJPEG = false;  ///< Else uncompressed.
};

/// A back's file: one 16-bit mosaic in one strip of the first directory, little-endian, and the back's private data.
std::vector<uint8_t> WriteMOS(const std::vector<uint16_t>& samples, const char* make = "Leaf",
                              const std::vector<uint8_t>& leafData = {}, const MOSLayout& layout = {}) {
  test::TiffBuilder builder;
  std::vector<uint8_t> bytes;
  if (layout.fLosslessJPEG) {
    std::vector<uint16_t> copy = samples;
    const dng_pixel_buffer pixels(dng_rect::OfSize(layout.fHeight, layout.fWidth), 0, 1, PixelType::kUint16,
                                  PlanarConfiguration::kInterleaved, copy.data());
    dng_memory_stream out;
    LosslessJPEGEncode(pixels, 16, out);
    out.Flush();
    bytes = out.AsVector();
  } else {
    for (uint16_t sample : samples) bytes.insert(bytes.end(), {uint8_t(sample), uint8_t(sample >> 8)});
  }
  const uint32_t data = builder.Add(bytes);
  test::TiffDirectory first;
  first.SetText(kTagMake, make)
      .Set(kTagImageWidth, kTypeLong, {double(layout.fWidth)})
      .Set(kTagImageLength, kTypeLong, {double(layout.fHeight)})
      .Set(kTagBitsPerSample, kTypeShort, {16})
      .Set(kTagCompression, kTypeShort, {layout.fLosslessJPEG ? 7.0 : 1.0})
      .Set(kTagPhotometricInterpretation, kTypeShort, {1})
      .Set(kTagSamplesPerPixel, kTypeShort, {1})
      .Set(kTagRowsPerStrip, kTypeLong, {double(layout.fHeight)})
      .Set(kTagStripOffsets, kTypeLong, {double(data)})
      .Set(kTagStripByteCounts, kTypeLong, {double(bytes.size())});
  if (!leafData.empty()) first.SetBytes(34310, kTypeUndefined, leafData);
  return builder.Finish(first);
}

/// The values of the back's private data: a Valeo 6 at ISO 200, turned a quarter, its pattern kept as stored.
void Prepare(zv_info& info) {
  zv_leaf_values& leaf = test::SharedOf(info).fLeaf;
  leaf.fPresent = true;
  leaf.fBackType = 5;
  leaf.fISOIndex = 4;
  leaf.fCFAColors = {1, 2, 2, 0};
  leaf.fCaptureRotation = 90;
  leaf.fSensorWidth = kHeight;
  leaf.fSensorHeight = kWidth;
}

TEST(ReadLeaf, ReadsTheMosaicAndNamesTheBack) {
  const auto samples = test::MosaicSamples(kWidth, kHeight, 16);
  const auto read = test::ReadRaw(WriteMOS(samples, ""), ReadLeaf, Prepare);
  ASSERT_TRUE(read.fNegative);
  EXPECT_TRUE(read.fSamples == samples);
  EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(4, 4, kHeight - 4, kWidth - 4));
  EXPECT_EQ(read.fNegative->WhiteLevel(), 16383u);  // The largest sample, capped.
  ASSERT_TRUE(read.fNegative->GetMosaicInfo());
  EXPECT_EQ(read.fNegative->GetMosaicInfo()->fCFAPattern[0][1], 1u);  // Red, green / green, blue.
  EXPECT_EQ(read.fNegative->GetMosaicInfo()->fCFAPattern[0][0], 0u);
  const dng_exif& exif = read.fNegative->ExifRecord();
  EXPECT_EQ(exif.fMake.Str(), "Leaf");
  EXPECT_EQ(exif.fModel.Str(), "Valeo 6");
  const test::JudgedRaw judged = test::LibRawSamples(WriteMOS(samples));
  EXPECT_EQ(judged.fWidth, kWidth);
  EXPECT_TRUE(judged.fSamples == samples);
}

/// The back's type names it, or the Mamiya back built on it, where the EXIF record does not; some types name their
/// make over the record's. The later backs' white is fixed, the others' measured.
TEST(ReadLeaf, NamesTheBackOfItsTypeAndTakesItsWhite) {
  struct Case {
    uint32_t fType;
    const char* fMake;  ///< Of the EXIF record.
    const char* fNamedMake;
    const char* fNamedModel;
    const char* fBody;
    uint32_t fWhite;
  };
  const Case cases[] = {
      {5, "", "Leaf", "Valeo 6", "Leaf Valeo 6", 16383},
      {4, "", "Leaf", "CMost", "Leaf C-Most", 16383},
      {30, "", "Mamiya", "DM33", "Leaf Aptus-II 7", 15000},
      {35, "Leaf", "Mamiya", "DM40", "Leaf Aptus-II 8", 15000},
      {36, "Mamiya", "Leaf", "Aptus-II 12", "Leaf Aptus-II 12", 16383},
      {33, "Mamiya", "Mamiya", "Aptus-II 10R", "Leaf Aptus-II 10R", 15000},
      // A type that no row gives is read as the Cantare's, and named Leaf's without a model.
      {99, "", "Leaf", "", "Leaf Cantare", 16383},
      {99, "Mamiya", "Mamiya", "", "Leaf Cantare", 16383},
  };
  const auto samples = test::MosaicSamples(kWidth, kHeight, 16);
  for (const Case& c : cases) {
    const auto read = test::ReadRaw(WriteMOS(samples, c.fMake), ReadLeaf, [&](zv_info& info) {
      Prepare(info);
      test::SharedOf(info).fLeaf.fBackType = c.fType;
    });
    ASSERT_TRUE(read.fNegative) << c.fType;
    const dng_exif& exif = read.fNegative->ExifRecord();
    EXPECT_EQ(exif.fMake.Str(), c.fNamedMake) << c.fType;
    EXPECT_EQ(exif.fModel.Str(), c.fNamedModel) << c.fType;
    EXPECT_EQ(read.fNegative->ModelName().Str(), c.fBody) << c.fType;
    EXPECT_EQ(read.fNegative->WhiteLevel(), c.fWhite) << c.fType;
  }
}

TEST(ReadLeaf, TurnsTheColourCodesWithTheCapture) {
  struct Case {
    std::array<uint8_t, 4> fStored;
    uint32_t fRotation;
    bool fReads;
  };
  // Each stored pattern gives phase 1, (1, 2, 2, 0), once turned; blue as code 3 counts as green's twin.
  const Case cases[] = {
      {{1, 2, 2, 0}, 90, true},  {{2, 0, 1, 2}, 180, true}, {{0, 2, 2, 1}, 270, true},  {{2, 1, 0, 2}, 0, true},
      {{3, 1, 0, 2}, 360, true}, {{1, 1, 2, 0}, 90, false}, {{1, 0, 2, 0}, 180, false},
  };
  const auto file = WriteMOS(test::MosaicSamples(kWidth, kHeight, 14));
  for (const Case& c : cases) {
    const auto read = test::ReadRaw(file, ReadLeaf, [&](zv_info& info) {
      Prepare(info);
      test::SharedOf(info).fLeaf.fCFAColors = c.fStored;
      test::SharedOf(info).fLeaf.fCaptureRotation = c.fRotation;
    });
    EXPECT_EQ(read.fNegative != nullptr, c.fReads) << c.fRotation;
  }
}

TEST(ReadLeaf, TakesTheCropThatFitsAndRefusesOneWithNoRoom) {
  const auto file = WriteMOS(test::MosaicSamples(kWidth, kHeight, 14));
  const auto cropped = [&](zv_edges crop, uint32_t sensorWidth) {
    return test::ReadRaw(file, ReadLeaf, [&](zv_info& info) {
      Prepare(info);
      auto& leaf = test::SharedOf(info).fLeaf;
      leaf.fCaptureRotation = 180;
      leaf.fCFAColors = {2, 0, 1, 2};
      leaf.fCrop = crop;
      leaf.fSensorWidth = sensorWidth;
      leaf.fSensorHeight = kHeight;
    });
  };
  // Turned a half, both edges are mirrored: top 30 - 20 - 2 = 8, left 40 - 20 - 10 = 10.
  auto read = cropped({.fTop = 2, .fLeft = 10, .fBottom = 22, .fRight = 30}, kWidth);
  ASSERT_TRUE(read.fNegative);
  const auto whole = test::MosaicSamples(kWidth, kHeight, 14);
  ASSERT_EQ(read.fSamples.size(), 400u);
  EXPECT_EQ(read.fSamples[0], whole[8 * kWidth + 10]);
  EXPECT_EQ(read.fSamples[399], whole[27 * kWidth + 29]);
  // Wider than the sensor, so that its mirrored edge would fall below zero: the whole raw.
  read = cropped({.fTop = 0, .fLeft = 10, .fBottom = 10, .fRight = 60}, kWidth);
  ASSERT_TRUE(read.fNegative);
  EXPECT_EQ(read.fNegative->Stage1Image()->Bounds(), dng_rect::OfSize(kHeight, kWidth));
  // A crop with no room inside the border of four.
  EXPECT_RAISES(kErrorBadFormat, cropped({.fTop = 0, .fLeft = 0, .fBottom = 6, .fRight = 6}, 6));
}

TEST(ReadLeaf, RecordsTheISOOfTheIndexAndRefusesWhatIsNotLeaf) {
  const auto file = WriteMOS(test::MosaicSamples(kWidth, kHeight, 14));
  const auto read = test::ReadRaw(file, ReadLeaf, Prepare);
  ASSERT_TRUE(read.fNegative);
  EXPECT_EQ(read.fNegative->ExifRecord().fISOSpeedRatings[0], 250u);  // 200 on a Valeo 6.

  EXPECT_FALSE(test::ReadRaw(file, ReadLeaf, [](zv_info&) {}).fNegative);
}

TEST(ReadLeaf, BuildsTheProfileThatTheBackMeasuredWhereItCan) {
  const auto file = WriteMOS(test::MosaicSamples(kWidth, kHeight, 14));
  const auto profiles = [&](double corner) {
    const auto read = test::ReadRaw(file, ReadLeaf, [&](zv_info& info) {
      Prepare(info);
      auto& leaf = test::SharedOf(info).fLeaf;
      leaf.fColorKind = 3;
      leaf.fColorVectors = {{{1, 1, 1}, {0.5, 1, 0.5}}};
      dng_matrix first = dng_matrix::Identity(3);
      first[2][2] = corner;  // 0 leaves the first matrix without an inverse.
      leaf.fColorMatrices = {first, dng_matrix::Identity(3), dng_matrix::Identity(3), dng_matrix::Identity(3)};
    });
    std::vector<std::string> names;
    for (uint32_t i = 0; i < read.fNegative->ProfileCount(); ++i) {
      names.push_back(read.fNegative->ProfileByIndex(i).Name().Str());
    }
    return names;
  };
  EXPECT_EQ(std::ranges::count(profiles(2), "Embedded"), 1);
  EXPECT_EQ(std::ranges::count(profiles(0), "Embedded"), 0);
}

TEST(ReadLeaf, TakesItsValuesFromTheBacksPrivateData) {
  std::vector<uint8_t> data;
  AddPacket(data, "CaptProf_back_type", "5");
  AddPacket(data, "CameraObj_ISO_speed", "4");
  AddPacket(data, "CaptProf_raw_data_rotation", "90");
  AddPacket(data, "ImgProf_rotation_angle", "180");
  AddPacket(data, "CaptProf_mosaic_pattern", "1 2 2 0");
  AddPacket(data, "CaptProf_CCD_rect", "0 0 40 30");
  AddPacket(data, "SelObj_rect", "2 4 22 24");
  AddPacket(data, "JPEG_preview_data", std::string(70, 'x'));
  const auto samples = test::MosaicSamples(kWidth, kHeight, 14);
  const auto file = WriteMOS(samples, "", data);
  zv_host host;
  dng_stream stream(file);
  zv_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  const zv_shared& shared = info.Shared();
  const zv_leaf_values& leaf = shared.fLeaf;
  EXPECT_TRUE(leaf.fPresent);
  EXPECT_EQ(leaf.fBackType, 5u);
  EXPECT_EQ(leaf.fISOIndex, 4u);
  EXPECT_EQ(leaf.fCaptureRotation, 90u);
  EXPECT_EQ(leaf.fSensorRotation, 180u);
  EXPECT_EQ(leaf.fCFAColors, (std::array<uint8_t, 4>{1, 2, 2, 0}));
  EXPECT_EQ(leaf.fSensorWidth, 30u);
  EXPECT_EQ(leaf.fSensorHeight, 40u);
  EXPECT_EQ(leaf.fCrop.fLeft, 4);
  EXPECT_EQ(leaf.fCrop.fBottom, 22);
  EXPECT_EQ(shared.fMakerNotePreview.fCount, 70u);
  EXPECT_EQ(file[shared.fMakerNotePreview.fOffset], 'x');

  // With nothing set by hand, the file reaches its reader as the dispatch offers it.
  const auto read = test::ReadRaw(file, ReadLeaf, [](zv_info&) {});
  ASSERT_TRUE(read.fNegative);
  EXPECT_EQ(read.fNegative->ExifRecord().fModel.Str(), "Valeo 6");
  EXPECT_EQ(read.fNegative->ExifRecord().fISOSpeedRatings[0], 250u);
  // The crop turned with the capture: rows 4 to 24, columns 40 - 20 - 2 = 18 to 38.
  EXPECT_EQ(read.fNegative->Stage1Image()->Bounds(), dng_rect::OfSize(20, 20));
  EXPECT_EQ(read.fSamples[0], samples[4 * kWidth + 18]);
  const test::JudgedRaw judged = test::LibRawSamples(WriteMOS(samples, "Leaf", data));
  EXPECT_TRUE(judged.fSamples == samples);

  // A run of packets that ends in a damaged one keeps those before it.
  std::vector<uint8_t> cut = data;
  cut.resize(cut.size() - 20);
  zv_info damaged;
  const auto cutFile = WriteMOS(samples, "", cut);
  dng_stream cutStream(cutFile);
  damaged.Parse(host, cutStream);
  EXPECT_EQ(damaged.Shared().fLeaf.fBackType, 5u);
  EXPECT_EQ(damaged.Shared().fMakerNotePreview.fCount, 0u);
}

}  // namespace

namespace {

/// Every back of the table under each type that names it, in each coding of its mosaic, at a size whose sides are odd
/// (the table gives no back's size), beside LibRaw. The samples are of the 14 bits that the backs fill.
TEST(LeafBodies, EveryBackOfEachTypeOpensInEachCodingAsLibRawReadsIt) {
  constexpr MOSLayout kOdd = {.fWidth = 41, .fHeight = 33};
  const auto samples = test::MosaicSamples(kOdd.fWidth, kOdd.fHeight, 14);
  for (const zv_leaf_body& body : LeafBodies()) {
    for (const LeafBackType& type : body.fBackTypes) {
      if (type.fType == 0) continue;
      for (const bool jpeg : {false, true}) {
        SCOPED_TRACE(std::string(body.fModel) + " of type " + std::to_string(type.fType) +
                     (jpeg ? ", lossless JPEG" : ", uncompressed"));
        MOSLayout layout = kOdd;
        layout.fLosslessJPEG = jpeg;
        const auto file = WriteMOS(samples, "Leaf", {}, layout);
        const auto read = test::ReadRaw(file, ReadLeaf, [&](zv_info& info) {
          Prepare(info);
          zv_leaf_values& leaf = test::SharedOf(info).fLeaf;
          leaf.fBackType = type.fType;
          leaf.fSensorWidth = kOdd.fHeight;
          leaf.fSensorHeight = kOdd.fWidth;
        });
        ASSERT_TRUE(read.fNegative);
        EXPECT_EQ(FindLeafBackOfType(type.fType).fBody.fCode, body.fCode);
        EXPECT_TRUE(read.fSamples == samples);
        EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(4, 4, kOdd.fHeight - 4, kOdd.fWidth - 4));
        // LibRaw reads a back's mosaic only uncompressed.
        if (jpeg) continue;
        const test::JudgedRaw judged = test::LibRawSamples(file);
        EXPECT_EQ(judged.fWidth, kOdd.fWidth);
        EXPECT_TRUE(judged.fSamples == samples);
      }
    }
  }
}

}  // namespace
