#include "raw/canon/crw_reader.h"

#include <gtest/gtest.h>

#include "../raw_judge.h"
#include "../reading.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/vendor_reader.h"
#include "support/canon_files.h"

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
    test::SharedOf(info).fCameraCode = model.fCode;
    // The raw data are the file's first record, after the 26-byte header.
    const uint64_t length = file.size() - 26;
    info.fCIFF = {.fRawData = {26, 0},
                  .fRawWidth = model.fRawWidth,
                  .fRawHeight = model.fRawHeight,
                  .fImageWidth = model.fImageWidth,
                  .fImageHeight = model.fImageHeight,
                  .fDecoderTable = table};
    info.fCIFF.fRawData.fCount = length;
  });
}

TEST(ReadCanonCRW, DecodesEachTableWithAndWithoutLowBitsAsLibRawDoes) {
  const Model models[] = {{"Canon EOS D30", camera::kCanonEOSD30, 2224, 1456, 2160, 1440, 12},
                          {"Canon PowerShot G2", camera::kCanonPowerShotG2, 2376, 1728, 2272, 1704, 10}};
  for (const Model& model : models) {
    for (uint32_t table = 0; table < 3; ++table) {
      const auto samples = test::MosaicSamples(model.fRawWidth, model.fRawHeight, model.fBits);
      const bool lowBits = model.fBits == 12;
      const auto file =
          test::WriteCRW({.fModel = model.fName,
                          .fRawWidth = model.fRawWidth,
                          .fRawHeight = model.fRawHeight,
                          .fTable = table,
                          .fRawData = test::CanonCompressedRawData(samples, model.fRawWidth, table, lowBits)});
      const auto read = ReadCRW(file, model, table);
      ASSERT_TRUE(read.fNegative) << model.fName;
      EXPECT_TRUE(read.fSamples == samples) << model.fName << ", table " << table;
      const test::JudgedRaw judged = test::LibRawSamples(file);
      EXPECT_EQ(judged.fWidth, model.fRawWidth) << model.fName;
      EXPECT_TRUE(judged.fSamples == samples) << model.fName << ", table " << table;
    }
  }
}

}  // namespace
