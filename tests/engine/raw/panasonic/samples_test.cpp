/*
 * Runs the Panasonic reader over sample files on disk and skips where there are none. Whole files
 * are decoded and compared with LibRaw sample by sample, then opened again by path; damaged ones
 * must be refused with an exception. The file name alone decides which of the two tests takes a
 * file.
 */
#include <gtest/gtest.h>

#include "../raw_judge.h"
#include "api/core/files.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "raw/file_info.h"
#include "raw/panasonic/reader.h"
#include "support/files.h"
#include "support/images.h"

namespace {

std::vector<std::filesystem::path> PanasonicSamples(bool damaged) {
  std::vector<std::filesystem::path> paths;
  for (const auto& path : test::SamplesIn("raw")) {
    const std::string name = path.filename().string();
    // A name with "-cut" or "-stripped" in it goes to the damaged set only, so a new damaged
    // sample without either would be expected to decode.
    const bool isDamaged = name.find("-cut") != std::string::npos || name.find("-stripped") != std::string::npos;
    if (name.starts_with("panasonic-") && isDamaged == damaged) paths.push_back(path);
  }
  return paths;
}

TEST(PanasonicSamples, WholeFilesGiveTheSamplesOfLibRaw) {
  SKIP_WITHOUT_SAMPLES();
  for (const auto& path : PanasonicSamples(false)) {
    zv_host host;
    const test::Bytes bytes = test::ReadFile(path);
    dng_stream stream(bytes);
    zv_info info;
    info.Parse(host, stream);
    info.PostParse(host);
    const auto negative = ReadPanasonic(host, stream, info);
    ASSERT_TRUE(negative && negative->Stage1Image()) << path;
    const dng_image& image = *negative->Stage1Image();
    const test::JudgedRaw judged = test::LibRawSamples(bytes);
    // The loop below indexes LibRaw's samples by its own size and the image by the same rows and
    // columns, so the sizes must agree first.
    ASSERT_EQ(judged.fWidth, image.Width()) << path;
    ASSERT_EQ(judged.fHeight, image.Height()) << path;
    const test::Pixels pixels(image);
    size_t differences = 0;
    for (uint32_t row = 0; row < judged.fHeight; ++row) {
      for (uint32_t column = 0; column < judged.fWidth; ++column) {
        differences += pixels.Level16(int32_t(row), int32_t(column)) != judged.fSamples[row * judged.fWidth + column];
      }
    }
    EXPECT_EQ(differences, 0u) << path;

    // A new host, so that nothing left by the direct read reaches the full path from file to
    // image.
    zv_host whole;
    const auto opened = ReadNegativeFromPath(whole, path.string());
    ASSERT_TRUE(opened && opened->FullImage()) << path;
  }
}

TEST(PanasonicSamples, DamagedFilesNameTheirCameraAndAreRefused) {
  SKIP_WITHOUT_SAMPLES();
  for (const auto& path : PanasonicSamples(true)) {
    zv_host host;
    const test::Bytes bytes = test::ReadFile(path);
    dng_stream stream(bytes);
    EXPECT_THROW(ReadNegative(host, stream), dng_exception) << path;
    // The host outlives the exception, so the name has to be set on it before the reading fails.
    EXPECT_TRUE(host.fCameraName.starts_with("Panasonic ")) << path << ": " << host.fCameraName;
  }
}

}  // namespace
