#include <gtest/gtest.h>

#include "../raw_judge.h"
#include "foundation/host/engine_host.h"
#include "foundation/platform/file_system.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "support/files.h"
#include "support/images.h"
#include "support/raises.h"

namespace {

/// The stage-1 image, as the negative keeps it for saving a DNG.
std::vector<uint16_t> Stage1Samples(const zv_negative& negative) {
  const dng_image& image = negative.RawImage();
  const test::Pixels pixels(image);
  std::vector<uint16_t> samples;
  for (int32_t row = 0; row < static_cast<int32_t>(image.Height()); ++row) {
    for (int32_t col = 0; col < static_cast<int32_t>(image.Width()); ++col) {
      samples.push_back(static_cast<uint16_t>(pixels.Level16(row, col)));
    }
  }
  return samples;
}

std::unique_ptr<zv_negative> OpenStage1(const std::filesystem::path& path, bool asStream) {
  zv_host host;
  host.SetSaveDNGVersion(kDNGVersion1_4);
  if (asStream) {
    const auto bytes = test::ReadFile(path);
    dng_stream stream(bytes);
    return ReadNegative(host, stream);
  }
  host.SetFile(path.c_str());
  return ReadNegative(host, *zv_file(path.string()).Open());
}

TEST(CanonSamples, WholeFilesDecodeAsLibRawDoes) {
  SKIP_WITHOUT_SAMPLES();
  for (const auto& [name, model] :
       {std::pair{"raw/canon-eos-30d.cr2", "Canon EOS 30D"}, std::pair{"raw/canon-eos-d30.crw", "Canon EOS D30"}}) {
    const auto path = test::Sample(name);
    const test::JudgedRaw judged = test::LibRawSamples(test::ReadFile(path));
    for (const bool asStream : {false, true}) {
      const auto negative = OpenStage1(path, asStream);
      ASSERT_TRUE(negative) << name;
      EXPECT_EQ(negative->CameraModel().Str(), model);
      EXPECT_TRUE(Stage1Samples(*negative) == judged.fSamples) << name;
    }
  }
}

TEST(CanonSamples, CutAndStrippedFilesAreRefused) {
  SKIP_WITHOUT_SAMPLES();
  for (const char* name :
       {"raw/canon-eos-70d-cut.cr2", "raw/canon-eos-700d-cut.cr2", "raw/canon-eos-350d-stripped.cr2",
        "raw/canon-powershot-s40-stripped.crw", "raw/canon-eos-300d-stripped.crw", "raw/contax-n-digital-header.raw"}) {
    const auto code = test::RaisedCode([&] { OpenStage1(test::Sample(name), true); });
    EXPECT_TRUE(code == kErrorBadFormat || code == kErrorUnsupportedRawFormat || code == kErrorEndOfFile)
        << name << ": " << code;
  }
}

}  // namespace
