/*
 * Encodes made-up sensor samples into CIFF files, runs ReadCanonCRW on them and expects the same
 * samples back, with LibRaw's reading of the same bytes as a second opinion. ReadCRW fills in the
 * parsed CIFF description from a Model row, so a test can also describe a file wrongly and see how
 * the reader answers. Two tests do without that helper: one sends whole files through
 * ReadNegative, and one asks for the colours of four-colour cameras without their image.
 */
#include "raw/canon/crw_reader.h"

#include <gtest/gtest.h>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "negative/profiles/camera_profile.h"
#include "negative/sensor/mosaic_info.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/vendor_reader.h"
#include "support/canon_files.h"
#include "support/raises.h"

namespace {

struct Model {
  const char* fName;
  uint32_t fCode;
  uint32_t fRawWidth;
  uint32_t fRawHeight;
  uint32_t fImageWidth;
  uint32_t fImageHeight;
  uint32_t fBits;  ///< 12 with the low bits, else 10.
};

/// What the CIFF parsing of the file would give.
test::RawRead ReadCRW(const std::vector<uint8_t>& file, const Model& model, uint32_t table) {
  return test::ReadRaw(file, ReadCanonCRW, [&](zv_info& info) {
    info.fMagic = kMagicCanonCIFF;
    if (!info.fShared) info.fShared = std::make_unique<zv_shared>();
    // The camera code is written through the shared block, so that block has to exist first; one
    // already present is kept.
    test::SharedOf(info).fCameraCode = model.fCode;
    // The raw data are the file's first record, after the 26-byte header.
    const uint64_t length = file.size() - 26;
    info.fCIFF = {.fRawData = {26, 0},
                  .fRawWidth = model.fRawWidth,
                  .fRawHeight = model.fRawHeight,
                  .fImageWidth = model.fImageWidth,
                  .fImageHeight = model.fImageHeight,
                  .fDecoderTable = table};
    // The length runs to the end of the file, so whatever the writer puts after the record is
    // counted too.
    info.fCIFF.fRawData.fCount = length;
  });
}

TEST(ReadCanonCRW, DecodesEachTableWithAndWithoutLowBitsAsLibRawDoes) {
  // One model for each form of the data: 12 bits with separate low bits and 10 bits without. With
  // three tables each, that makes six files.
  const Model models[] = {{"Canon EOS D30", camera::kCanonEOSD30, 2224, 1456, 2160, 1440, 12},
                          {"Canon PowerShot G2", camera::kCanonPowerShotG2, 2376, 1728, 2272, 1704, 10}};
  for (const Model& model : models) {
    for (uint32_t table = 0; table < 3; ++table) {
      const auto samples = test::MosaicSamples(model.fRawWidth, model.fRawHeight, model.fBits);
      const bool lowBits = model.fBits == 12;
      // The table goes to both sides: into the file, where LibRaw finds it, and to ReadCRW, which
      // passes it in the description. The two must agree, or the reader decodes with another table
      // than the encoder used.
      const auto file =
          test::WriteCRW({.fModel = model.fName,
                          .fRawWidth = model.fRawWidth,
                          .fRawHeight = model.fRawHeight,
                          .fTable = table,
                          .fRawData = test::CanonCompressedRawData(samples, model.fRawWidth, table, lowBits)});
      const auto read = ReadCRW(file, model, table);
      ASSERT_TRUE(read.fNegative) << model.fName;
      EXPECT_TRUE(read.fSamples == samples) << model.fName << ", table " << table;
      // LibRaw gets nothing but the file. Without this check, a mistake shared by the test's
      // encoder and the reader would cancel out and pass unnoticed.
      const test::JudgedRaw judged = test::LibRawSamples(file);
      EXPECT_EQ(judged.fWidth, model.fRawWidth) << model.fName;
      EXPECT_TRUE(judged.fSamples == samples) << model.fName << ", table " << table;
    }
  }
}

/// Another make's code is left to the other readers; a file of the camera's whose sensor is not the camera's is
/// damaged.
TEST(ReadCanonCRW, LeavesOtherCamerasToOthersAndCallsAFileOfAnotherSizeDamaged) {
  const Model d30 = {"Canon EOS D30", camera::kCanonEOSD30, 2224, 1456, 2160, 1440, 12};
  const auto samples = test::MosaicSamples(d30.fRawWidth, d30.fRawHeight, d30.fBits);
  const auto file = test::WriteCRW({.fModel = d30.fName,
                                    .fRawWidth = d30.fRawWidth,
                                    .fRawHeight = d30.fRawHeight,
                                    .fRawData = test::CanonCompressedRawData(samples, d30.fRawWidth, 0, true)});
  Model other = d30;
  // Only the code changes; the file still names the D30. The reader declines by giving no
  // negative, without raising an error.
  other.fCode = camera::kCanonEOS30D;
  EXPECT_FALSE(ReadCRW(file, other, 0).fNegative);
  Model shorter = d30;
  // 1448 rows instead of 1456, under the D30's own code: here the reader raises an error and does
  // not decline.
  shorter.fRawHeight -= 8;
  EXPECT_RAISES(kErrorBadFormat, ReadCRW(file, shorter, 0));
}

/// Only Canon's cameras wrote CIFF files, and the reader knows them all: one that names none of them has lost its
/// camera, and is damaged, not of a camera that the engine does not read.
TEST(ReadCanonCRW, AFileThatNoReaderTakesIsDamaged) {
  for (const char* name : {"Canon EOS 30D", ""}) {
    const auto file = test::WriteCRW({.fModel = name, .fRawWidth = 2224, .fRawHeight = 1456, .fRawData = {1, 2}});
    zv_host host;
    dng_stream stream(file);
    // ReadNegative works out the camera from the file itself, so finding no reader is part of what
    // is tested; ReadCRW would supply a code.
    EXPECT_RAISES(kErrorBadFormat, ReadNegative(host, stream)) << name;
  }
}

/// The earliest PowerShots see cyan, magenta, yellow and green: each gets a profile with a matrix row for each colour,
/// and its mosaic four planes.
TEST(ReadCanonCRW, FourColourPowerShotsGetProfilesOfFourColours) {
  // The lengths that are not zero are raw width x raw height x 10 / 8, ten bits a sample: 896 x
  // 614 x 10 / 8 = 687680 for the first.
  const struct {
    Model model;
    uint64_t dataLength;  ///< That names the model, for those whose files give no sizes.
  } cases[] = {
      {{"Canon PowerShot 600", camera::kCanonPowerShot600, 896, 614, 832, 608, 10}, 687680},
      {{"Canon PowerShot A5", camera::kCanonPowerShotA5, 992, 776, 1024, 768, 10}, 962240},
      {{"Canon PowerShot A50", camera::kCanonPowerShotA50, 1320, 968, 1280, 960, 10}, 1597200},
      {{"Canon PowerShot Pro70", camera::kCanonPowerShotPro70, 1552, 1024, 1536, 1024, 10}, 1986560},
      {{"Canon PowerShot Pro90 IS", camera::kCanonPowerShotPro90IS, 1944, 1416, 1856, 1392, 10}, 0},
      {{"Canon PowerShot G1", camera::kCanonPowerShotG1, 2144, 1560, 2048, 1536, 10}, 0},
  };
  for (const auto& [model, dataLength] : cases) {
    SCOPED_TRACE(model.fName);
    const auto file = test::WriteCRW({.fModel = model.fName,
                                      .fRawWidth = model.fRawWidth,
                                      .fRawHeight = model.fRawHeight,
                                      .fRawData = std::vector<uint8_t>(dataLength)});
    zv_host host;
    // With no image wanted, the raw data need not decode: they are zeros, or no bytes at all in
    // the last two cases.
    host.SetNeedsImage(false);
    const auto read = test::ReadRaw(
        file, ReadCanonCRW,
        [&](zv_info& info) {
          info.fMagic = kMagicCanonCIFF;
          if (!info.fShared) info.fShared = std::make_unique<zv_shared>();
          test::SharedOf(info).fCameraCode = model.fCode;
          // The record's length is given exactly, not as the rest of the file as in ReadCRW,
          // because the length can name the model.
          info.fCIFF = {.fRawData = {26, dataLength},
                        .fRawWidth = model.fRawWidth,
                        .fRawHeight = model.fRawHeight,
                        .fImageWidth = model.fImageWidth,
                        .fImageHeight = model.fImageHeight};
        },
        &host);
    ASSERT_TRUE(read.fNegative);
    EXPECT_EQ(read.fNegative->ColorChannels(), 4u);
    // An assertion that stops the test, since the next line reads the first profile.
    ASSERT_GT(read.fNegative->ProfileCount(), 0u);
    EXPECT_EQ(read.fNegative->ProfileByIndex(0).ColorMatrix1().Rows(), 4u);
  }
}

TEST(ReadCanonCRW, DecodesTheFourColoursOfTheG1AsLibRawDoes) {
  // Adds what the test above leaves out: real samples of a four-colour camera, decoded with table
  // 0.
  const Model g1 = {"Canon PowerShot G1", camera::kCanonPowerShotG1, 2144, 1560, 2048, 1536, 10};
  const auto samples = test::MosaicSamples(g1.fRawWidth, g1.fRawHeight, g1.fBits);
  const auto file =
      test::WriteCRW({.fModel = g1.fName,
                      .fRawWidth = g1.fRawWidth,
                      .fRawHeight = g1.fRawHeight,
                      .fRawData = test::CanonCompressedRawData(samples, g1.fRawWidth, 0, /*lowBits=*/false)});
  const auto read = ReadCRW(file, g1, 0);
  ASSERT_TRUE(read.fNegative);
  EXPECT_TRUE(read.fSamples == samples);
  EXPECT_EQ(read.fNegative->ColorChannels(), 4u);
  EXPECT_EQ(read.fNegative->GetMosaicInfo()->fColorPlanes, 4u);
  const test::JudgedRaw judged = test::LibRawSamples(file);
  EXPECT_EQ(judged.fWidth, g1.fRawWidth);
  EXPECT_TRUE(judged.fSamples == samples);
}

}  // namespace
