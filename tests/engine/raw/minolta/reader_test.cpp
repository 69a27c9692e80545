#include "raw/minolta/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/streams/stream.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/minolta_bodies.h"
#include "support/canon_files.h"
#include "support/raises.h"
#include "support/tiff_builder.h"

namespace {

struct MRW {
  const char* fMake = "KONICA MINOLTA";
  const char* fModel = "DiMAGE A2";
  uint16_t fSensorWidth = 72;
  uint16_t fSensorHeight = 48;
  uint16_t fImageWidth = 64;
  uint16_t fImageHeight = 40;
  uint8_t fDataSize = 12;
  uint8_t fPixelSize = 12;
  uint8_t fStorage = 0x59;  ///< 0x59 packed, 0x52 one sample to a 16-bit word.
  uint16_t fPattern = 1;
  std::array<uint16_t, 4> fGains = {400, 256, 256, 512};
};

void Put16(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.push_back(uint8_t(value >> 8));
  bytes.push_back(uint8_t(value));
}

void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
  Put16(bytes, value >> 16);
  Put16(bytes, value & 0xFFFF);
}

void PutBlock(std::vector<uint8_t>& bytes, const char* name, const std::vector<uint8_t>& body) {
  bytes.push_back(0);
  bytes.insert(bytes.end(), name, name + 3);
  Put32(bytes, static_cast<uint32_t>(body.size()));
  bytes.insert(bytes.end(), body.begin(), body.end());
}

/// The container's header and blocks (sizes, white balance and a TIFF file naming the camera), then the samples in
/// the header's big-endian order: two to three bytes, or one to a word.
std::vector<uint8_t> WriteMRW(const MRW& m, const std::vector<uint16_t>& samples) {
  std::vector<uint8_t> prd = {'2', '7', '2', '0', '0', '0', '0', '1'};
  for (uint32_t side : {m.fSensorHeight, m.fSensorWidth, m.fImageHeight, m.fImageWidth}) Put16(prd, side);
  prd.insert(prd.end(), {m.fDataSize, m.fPixelSize, m.fStorage, 0, 0, 0});
  Put16(prd, m.fPattern);
  std::vector<uint8_t> wbg = {0, 0, 0, 0};
  for (uint16_t gain : m.fGains) Put16(wbg, gain);
  test::TiffBuilder tiff(/*bigEndian=*/true);
  test::TiffDirectory first;
  first.SetText(kTagMake, m.fMake).SetText(kTagModel, m.fModel).Set(kTagOrientation, kTypeShort, {6});
  const std::vector<uint8_t> ttw = tiff.Finish(first);

  std::vector<uint8_t> blocks;
  PutBlock(blocks, "PRD", prd);
  PutBlock(blocks, "WBG", wbg);
  PutBlock(blocks, "TTW", ttw);
  std::vector<uint8_t> file = {0, 'M', 'R', 'M'};
  Put32(file, static_cast<uint32_t>(blocks.size()));
  file.insert(file.end(), blocks.begin(), blocks.end());
  if (m.fStorage == 0x52) {
    for (uint16_t sample : samples) Put16(file, sample);
  } else {
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
      const uint32_t a = samples[i], b = samples[i + 1];
      file.insert(file.end(), {uint8_t(a >> 4), uint8_t((a & 15) << 4 | b >> 8), uint8_t(b)});
    }
  }
  return file;
}

test::RawRead ReadMRW(const std::vector<uint8_t>& file) {
  return test::ReadRaw(file, ReadMinolta, [](zv_info&) {});
}

/// Reads a file of the header's camera, sizes and storage, and checks its samples and white beside LibRaw's samples.
test::RawRead ReadAsLibRaw(const MRW& m, uint32_t white) {
  const auto samples = test::MosaicSamples(m.fSensorWidth, m.fSensorHeight, 12);
  const auto file = WriteMRW(m, samples);
  test::RawRead read = ReadMRW(file);
  if (!read.fNegative) return read;
  EXPECT_TRUE(read.fSamples == samples);
  EXPECT_EQ(read.fNegative->WhiteLevel(), white);
  const test::JudgedRaw judged = test::LibRawSamples(file);
  EXPECT_EQ(judged.fWidth, m.fSensorWidth);
  EXPECT_TRUE(judged.fSamples == samples);
  return read;
}

/// The as-shot neutral that the reader leaves in the record.
dng_vector NeutralOf(const std::vector<uint8_t>& file, bool needsImage = true) {
  zv_host host;
  host.SetNeedsImage(needsImage);
  dng_stream stream(file);
  zv_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  info.fShared->fAsShotNeutral.Clear();
  auto negative = ReadMinolta(host, stream, info);
  EXPECT_TRUE(negative);
  return info.fShared->fAsShotNeutral;
}

TEST(ReadMinolta, ReadsBothStorageKindsAsLibRawDoes) {
  struct Case {
    const char* make;
    const char* model;
    uint8_t dataSize;
    uint8_t storage;
    uint32_t white;
  };
  // The DiMAGE 5 and 7 store a sample to a word; the later cameras pack them.
  for (const Case& c :
       {Case{"KONICA MINOLTA", "DiMAGE A2", 12, 0x59, 3965}, Case{"MINOLTA", "DiMAGE 7", 16, 0x52, 3965},
        Case{"KONICA MINOLTA", "DYNAX 7D", 12, 0x59, 4095}}) {
    SCOPED_TRACE(c.model);
    const test::RawRead read =
        ReadAsLibRaw({.fMake = c.make, .fModel = c.model, .fDataSize = c.dataSize, .fStorage = c.storage}, c.white);
    ASSERT_TRUE(read.fNegative);
    EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(4, 4, 44, 68));
    EXPECT_EQ(read.fNegative->Metadata().BaseOrientation().GetTIFF(), 6u);
  }
}

TEST(ReadMinolta, PlacesTheCropToKeepThePatternsPhase) {
  struct Case {
    uint16_t pattern;
    uint16_t imageWidth, imageHeight;
    int32_t left, top;
  };
  const Case cases[] = {{1, 64, 40, 4, 4}, {2, 64, 40, 3, 4}, {3, 64, 40, 3, 3}, {4, 64, 40, 4, 3},
                        {2, 72, 48, 0, 0}, {3, 72, 48, 0, 0}, {4, 72, 48, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pattern << " " << c.imageWidth);
    MRW m{.fImageWidth = c.imageWidth, .fImageHeight = c.imageHeight, .fPattern = c.pattern};
    const test::RawRead read = ReadMRW(WriteMRW(m, test::MosaicSamples(m.fSensorWidth, m.fSensorHeight, 12)));
    ASSERT_TRUE(read.fNegative);
    EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(c.top, c.left, c.top + c.imageHeight, c.left + c.imageWidth));
  }
}

TEST(ReadMinolta, TakesTheNeutralFromTheGainsByPhase) {
  const auto samples = test::MosaicSamples(72, 48, 12);
  struct Case {
    uint16_t pattern;
    double red, green, blue;
  };
  // Gains 200, 256, 320, 400 in the order of the pattern.
  const Case cases[] = {{1, 256.0 / 200, 512.0 / 576, 256.0 / 400},
                        {2, 256.0 / 256, 512.0 / 600, 256.0 / 320},
                        {3, 256.0 / 400, 512.0 / 576, 256.0 / 200},
                        {4, 256.0 / 320, 512.0 / 600, 256.0 / 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const dng_vector neutral = NeutralOf(WriteMRW({.fPattern = c.pattern, .fGains = {200, 256, 320, 400}}, samples));
    ASSERT_EQ(neutral.Count(), 3u);
    EXPECT_DOUBLE_EQ(neutral[0], c.red);
    EXPECT_DOUBLE_EQ(neutral[1], c.green);
    EXPECT_DOUBLE_EQ(neutral[2], c.blue);
  }
  EXPECT_EQ(NeutralOf(WriteMRW({.fGains = {200, 0, 320, 400}}, samples)).Count(), 0u);
  // The white is the shot's, whether the pixels are read or not.
  const dng_vector metadataOnly = NeutralOf(WriteMRW({.fPattern = 2, .fGains = {200, 256, 320, 400}}, samples), false);
  ASSERT_EQ(metadataOnly.Count(), 3u);
  EXPECT_DOUBLE_EQ(metadataOnly[0], 1);
  EXPECT_DOUBLE_EQ(metadataOnly[2], 256.0 / 320);
}

/// Other cameras and storages that it does not decode are left to others; sizes that do not fit are damage.
TEST(ReadMinolta, LeavesOtherCamerasToOthersAndFailsBlocksThatNoCameraWrites) {
  const auto samples = test::MosaicSamples(72, 48, 12);
  EXPECT_FALSE(ReadMRW(WriteMRW({.fMake = "NIKON CORPORATION", .fModel = "NIKON D70"}, samples)).fNegative);
  // The cameras write only the storages, patterns and sizes that are read.
  const MRW damaged[] = {{.fPattern = 0},   {.fPattern = 5},     {.fPixelSize = 10},   {.fStorage = 0x50},
                         {.fDataSize = 11}, {.fImageWidth = 80}, {.fImageHeight = 12}, {.fSensorWidth = 10002}};
  for (const MRW& m : damaged) EXPECT_RAISES(kErrorBadFormat, ReadMRW(WriteMRW(m, samples)));
}

TEST(ReadMinolta, RefusesDataThatStopsShort) {
  auto file = WriteMRW({}, test::MosaicSamples(72, 48, 12));
  file.resize(file.size() - 3);
  EXPECT_RAISES(kErrorBadFormat, ReadMRW(file));
}

}  // namespace

namespace {

/// Every body of the table, by the make and model that it writes, in the storage that it writes (the table gives no
/// sizes: the header does): the DiMAGE 5 and 7s a sample to a word, the later cameras packed.
TEST(MinoltaBodies, EveryBodyOpensInItsStorageAsLibRawDoes) {
  const uint32_t inWords[] = {camera::kMinoltaDiMAGE5, camera::kMinoltaDiMAGE7, camera::kMinoltaDiMAGE7i,
                              camera::kMinoltaDiMAGE7Hi};
  for (const zv_minolta_body& body : MinoltaBodies()) {
    const bool words = std::ranges::find(inWords, body.fCode) != std::end(inWords);
    const std::string make = body.fMake == "Minolta" ? "MINOLTA" : "KONICA MINOLTA";
    const std::string model(body.fModel);
    SCOPED_TRACE(model);
    const MRW m{.fMake = make.c_str(),
                .fModel = model.c_str(),
                .fDataSize = uint8_t(words ? 16 : 12),
                .fStorage = uint8_t(words ? 0x52 : 0x59)};
    EXPECT_TRUE(ReadAsLibRaw(m, body.fWhite).fNegative);
  }
}

}  // namespace
