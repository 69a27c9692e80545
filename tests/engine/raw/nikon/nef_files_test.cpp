/*
 * Has LibRaw read the NEF files that the test encoder makes, so that a mistake shared by the
 * encoder and the engine's own decoder would still show. Each case encodes a scene and compares
 * LibRaw's samples with those the encoder reports for the file.
 */
#include <gtest/gtest.h>

#include "raw/nikon/curves.h"
#include "support/nef_files.h"

namespace {

using test::NefKind;

/// A 14-bit curve that LibRaw's interpolation between its points leaves as it is.
std::vector<uint16_t> StraightPoints(uint32_t bits) {
  std::vector<uint16_t> points(kNikonCurvePoints);
  // Point 10 becomes 640 at 14 bits and 160 at 12. The shift is unsigned, so bits must be at least
  // 8.
  for (uint32_t k = 0; k < kNikonCurvePoints; ++k) points[k] = static_cast<uint16_t>(k << (bits - 8));
  return points;
}

struct NefCase {
  const char* fName;
  test::NefOptions fOptions;
  // The scene's highest sample. With a lossy table it is the table's last index, as the samples
  // are then looked up in the curve.
  uint16_t fMaximum;
};

std::vector<NefCase> Cases() {
  const std::vector<uint16_t> table = NikonReferenceTable(12);
  return {
      {"lossy with its table",
       {.fModel = "NIKON D2H", .fKind = NefKind::kLossyTable, .fCoding = {.fTable = 0}, .fCurve = table},
       static_cast<uint16_t>(table.size() - 1)},
      {"12-bit lossless", {.fModel = "NIKON D300", .fKind = NefKind::kLossless, .fCoding = {.fTable = 2}}, 4095},
      {"14-bit lossless",
       {.fModel = "NIKON D300", .fKind = NefKind::kLossless, .fCoding = {.fTable = 5, .fBits = 14}},
       16383},
      {"14-bit lossy, split",
       {.fModel = "NIKON D300",
        .fKind = NefKind::kLossyPoints,
        .fCoding = {.fTable = 3, .fSplitRow = 21, .fBits = 14},
        .fCurve = StraightPoints(14)},
       16383},
      {"12-bit lossy, split",
       {.fModel = "NIKON D300",
        .fKind = NefKind::kLossyPoints,
        .fCoding = {.fTable = 0, .fSplitRow = 13, .fBits = 12},
        .fCurve = StraightPoints(12)},
       4095},
      {"uncompressed", {.fModel = "NIKON D300", .fKind = NefKind::kUncompressed, .fCoding = {.fBits = 14}}, 16383},
  };
}

TEST(NEFFiles, LibRawReadsWhatOurEncoderWrites) {
  for (const NefCase& c : Cases()) {
    // Forty rows reach past both split rows, 21 and 13, so the coding on either side is read.
    const test::Mosaic scene = test::SceneMosaic(4320, 40, c.fMaximum);
    const test::NefFile file = test::MakeNEF(scene, c.fOptions);
    const test::Mosaic judged = test::SamplesByLibRaw(file.fBytes);
    ASSERT_EQ(judged.fWidth, scene.fWidth) << c.fName;
    ASSERT_EQ(judged.fHeight, scene.fHeight) << c.fName;
    // Not the scene itself: after a split row some differences are coded only to within a few
    // levels.
    std::vector<uint16_t> expected = file.fSamples.fSamples;
    if (c.fOptions.fKind == NefKind::kLossyTable) {
      // LibRaw returns samples already put through the table, so the expected ones must go through
      // it too.
      for (uint16_t& sample : expected) sample = c.fOptions.fCurve[sample];
    }
    EXPECT_TRUE(judged.fSamples == expected) << c.fName;
  }
}

}  // namespace
