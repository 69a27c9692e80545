#include "raw/contax/contax_reader.h"

#include <gtest/gtest.h>

#include "../raw_judge.h"
#include "../reading.h"
#include "raw/camera_data/contax_bodies.h"
#include "raw/vendor_reader.h"
#include "support/canon_files.h"

namespace {

constexpr uint32_t kWidth = 3072;
constexpr uint32_t kHeight = 2048;

/// A header of 2048 bytes that names the camera, then 12-bit samples packed two to three bytes, high bits first.
std::vector<uint8_t> WriteContax(const std::vector<uint16_t>& samples) {
  std::vector<uint8_t> file(2048, 0);
  constexpr std::string_view kName = "ARECOYK";
  std::ranges::copy(kName, file.begin() + 25);
  for (size_t i = 0; i < samples.size(); i += 2) {
    const uint32_t a = samples[i];
    const uint32_t b = samples[i + 1];
    file.insert(file.end(), {uint8_t(a >> 4), uint8_t((a & 15) << 4 | b >> 8), uint8_t(b)});
  }
  return file;
}

test::RawRead ReadContaxFile(const std::vector<uint8_t>& file) {
  return test::ReadRaw(file, ReadContax, [](zv_info& info) { info.fMagic = kMagicContax; });
}

/// Every body of the table, at its frame and with its crop.
TEST(ReadContax, EveryBodyReadsItsFrameAsLibRawDoes) {
  for (const zv_contax_body& body : ContaxBodies()) {
    SCOPED_TRACE(body.fModel);
    const auto samples = test::MosaicSamples(body.fWidth, body.fHeight, 12);
    const auto file = WriteContax(samples);
    const auto read = ReadContaxFile(file);
    ASSERT_TRUE(read.fNegative);
    EXPECT_TRUE(read.fSamples == samples);
    const ContaxCrop& crop = body.fCrop;
    EXPECT_EQ(read.fNegative->DefaultCropArea(),
              dng_rect(int32_t(crop.fTop), int32_t(crop.fLeft), int32_t(crop.fTop + crop.fHeight),
                       int32_t(crop.fLeft + crop.fWidth)));

    const test::JudgedRaw judged = test::LibRawSamples(file);
    // LibRaw leaves out the first row, which lies outside the active area.
    ASSERT_EQ(judged.fHeight, body.fHeight - 1);
    EXPECT_TRUE(std::ranges::equal(judged.fSamples, std::span(samples).subspan(body.fWidth)));
  }
}

TEST(ReadContax, LimitsTheMeasuredWhite) {
  // The brightest pixel within the active area, between 3800 and 4095.
  for (const auto& [brightest, white] : {std::pair{3000u, 3800u}, {4000u, 4000u}, {4095u, 4095u}}) {
    std::vector<uint16_t> samples(kWidth * kHeight, 100);
    samples[kWidth * 5 + 7] = static_cast<uint16_t>(brightest);
    samples[0] = 4095;  // Row 0 lies outside the active area.
    const auto read = ReadContaxFile(WriteContax(samples));
    ASSERT_TRUE(read.fNegative);
    EXPECT_EQ(read.fNegative->WhiteLevel(), white) << brightest;
  }
}

TEST(ReadContax, TakesOnlyItsKind) {
  // The same bytes without the camera's name in the header are no Contax file.
  auto file = WriteContax(std::vector<uint16_t>(kWidth * kHeight));
  std::fill_n(file.begin() + 25, 7, 0);
  const auto read = test::ReadRaw(file, ReadContax, [](zv_info&) {});
  EXPECT_FALSE(read.fNegative);
}

TEST(ReadContax, IsKnownByTheNameInItsHeader) {
  const auto read = test::ReadRaw(WriteContax(test::MosaicSamples(kWidth, kHeight, 12)), ReadContax, [](zv_info&) {});
  ASSERT_TRUE(read.fNegative);
  EXPECT_EQ(read.fNegative->ModelName().Str(), "Contax N Digital");
}

}  // namespace
