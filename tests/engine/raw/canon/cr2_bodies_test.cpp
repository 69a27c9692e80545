#include <gtest/gtest.h>

#include <algorithm>

#include "raw/camera_data/canon_bodies.h"
#include "raw/canon/cr2_models.h"

namespace {

/// A row of a body that writes CR2 files holds what the reader needs of each kind of raw that it names, so that a new
/// row with a field left out is not read as a damaged file or with a white of nothing.
TEST(CanonCR2Bodies, EachRowHoldsWhatItsRawsNeed) {
  const auto whiteIsWhole = [](const CR2White& white, const std::string& body) {
    if (white.fRule == CR2WhiteRule::kFixed || white.fRule == CR2WhiteRule::kCapped) {
      EXPECT_GT(white.fWhite, 0u) << body;
    }
    if (white.fRule == CR2WhiteRule::kTable || white.fExposure == CR2WhiteExposure::kToTable) {
      const auto levels = CR2WhiteLevels(white.fTable);
      EXPECT_TRUE(std::ranges::any_of(levels, [&](const CanonISOWhite& l) { return l.fISO == white.fNominalISO; }))
          << body;
    }
    if (white.fExposure == CR2WhiteExposure::kToWhite || white.fExposure == CR2WhiteExposure::kStepped) {
      EXPECT_GT(white.fReference, 0u) << body;
    }
  };
  size_t rows = 0;
  for (const zv_canon_body& body : CanonCR2Bodies()) {
    if (!body.fCR2) continue;
    ++rows;
    const std::string name(body.fModel);
    const CanonCR2& cr2 = *body.fCR2;
    whiteIsWhole(cr2.fWhite, name);
    if (cr2.fSmallWhite) whiteIsWhole(*cr2.fSmallWhite, name);
    if (const uint32_t variant = cr2.fDaylightVariant.fCode; variant != kNoCameraCode) {
      EXPECT_NE(FindCanonCR2(variant), nullptr) << name;
      EXPECT_GT(cr2.fDaylightVariant.fBelowRed, 0) << name;
    }
    if (cr2.fOnlyAsVariant) {
      EXPECT_EQ(FindCR2Geometry(body.fCode), nullptr) << name;
      continue;
    }
    const CR2Geometry& frame = cr2.fGeometry;
    EXPECT_EQ(FindCR2Geometry(body.fCode), &frame) << name;
    EXPECT_TRUE(frame.fWidth > 0 && frame.fHeight > 0 && frame.fComponents > 0 && frame.fBits > 0) << name;
    EXPECT_EQ(frame.fWidth % frame.fComponents, 0u) << name;
    const CR2Layout& layout = cr2.fLayout;
    const auto edge = [](int32_t value, uint32_t end) { return value == kCR2FrameEdge ? int64_t{end} : value; };
    EXPECT_TRUE(layout.fTop >= 0 && layout.fLeft >= 0 && edge(layout.fBottom, frame.fHeight) <= frame.fHeight &&
                edge(layout.fRight, frame.fWidth) <= frame.fWidth &&
                layout.fTop < edge(layout.fBottom, frame.fHeight) && layout.fLeft < edge(layout.fRight, frame.fWidth))
        << name;
    if (layout.fCrop == CR2Crop::kFixed) {
      EXPECT_TRUE(layout.fCropWidth > 0 && layout.fCropHeight > 0) << name;
    }
    // A size of small raws without its row would decline the files of that size.
    EXPECT_TRUE(frame.fSmall.fWidth == 0 || cr2.fSmallRaw) << name;
    EXPECT_TRUE(frame.fMedium.fWidth == 0 || cr2.fMediumRaw) << name;
  }
  EXPECT_GT(rows, 70u);
}

}  // namespace
