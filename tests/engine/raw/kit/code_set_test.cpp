/*
 * Checks membership in sets of camera codes, built from single codes and inclusive spans, and the
 * lookup of table rows by such sets.
 */
#include <gtest/gtest.h>

#include "raw/kit/code_set.h"

namespace {

using camera::CodeSet;

TEST(KitCodeSets, HoldTheirCodesAndRangesAndNothingElse) {
  constexpr CodeSet set =
      CodeSet{camera::kCanonEOS30D, camera::kSonyDSCRX100M5} | CodeSet::Span(camera::kNikonD3, camera::kNikonD5);
  // The sweep takes in kNoCameraCode itself and the 69 values after it, so Has must also answer
  // for numbers that large.
  for (uint32_t code = 0; code < kNoCameraCode + 70; ++code) {
    const bool expected = code == camera::kCanonEOS30D || code == camera::kSonyDSCRX100M5 ||
                          (code >= camera::kNikonD3 && code <= camera::kNikonD5);
    EXPECT_EQ(set.Has(code), expected) << code;
  }
  EXPECT_TRUE(camera::IsOneOf(camera::kNikonD850, {camera::kNikonD5, camera::kNikonD850}));
  EXPECT_FALSE(camera::IsOneOf(camera::kNikonD500, {camera::kNikonD5, camera::kNikonD850}));
  EXPECT_TRUE(camera::IsOneOf(uint32_t{3056}, {3056, 2592}));
}

TEST(KitCodeSets, FindTheFirstRowThatHoldsACode) {
  struct Row {
    CodeSet fCodes;
    int fValue;
  };
  constexpr std::array rows = {Row{{camera::kNikonD5}, 1}, Row{CodeSet::Span(camera::kNikonD3, camera::kNikonD5), 2}};
  // Both rows hold kNikonD5, so getting 1 shows that row order decides.
  EXPECT_EQ(camera::FindRow(rows, camera::kNikonD5)->fValue, 1);
  EXPECT_EQ(camera::FindRow(rows, camera::kNikonD3)->fValue, 2);
  EXPECT_EQ(camera::FindRow(rows, camera::kCanonEOS30D), nullptr);
}

}  // namespace
