#include <gtest/gtest.h>

#include "../raw_judge.h"
#include "../reading.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/canon/cr2_reader.h"
#include "support/files.h"

namespace {

TEST(CanonSamples, TheWholeCR2DecodesAsLibRawDoes) {
  SKIP_WITHOUT_SAMPLES();
  const auto file = test::ReadFile(test::Sample("raw/canon-eos-30d.cr2"));
  const auto read = test::ReadRaw(file, ReadCanonCR2, [](zv_info& info) {
    zv_shared& shared = test::SharedOf(info);
    if (shared.fCameraCode == kNoCameraCode) shared.fCameraCode = camera::kCanonEOS30D;
  });
  ASSERT_TRUE(read.fNegative);
  const test::JudgedRaw judged = test::LibRawSamples(file);
  EXPECT_EQ(judged.fWidth, read.fNegative->Stage1Image()->Width());
  EXPECT_TRUE(judged.fSamples == read.fSamples);
}

}  // namespace
