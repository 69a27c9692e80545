/*
 * Checks that UpTo clips a requested record to the bytes the stream still holds, and that reading
 * past the clipped view raises end of file.
 */
#include "raw/kit/block_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>

#include "foundation/core/errors.h"
#include "support/raises.h"

namespace {

TEST(KitBlockViews, UpToHoldsWhatTheStreamHoldsOfARecordAndNoMore) {
  std::array<uint8_t, 16> bytes{};
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  dng_stream stream(bytes);
  struct Case {
    uint64_t offset;
    uint64_t count;
    uint64_t length;
  };
  for (const Case c : {Case{4, 8, 8}, Case{12, 8, 4}, Case{16, 8, 0}, Case{0, 0, 0}}) {
    dng_sub_stream view = UpTo(stream, c.offset, c.count);
    EXPECT_EQ(view.Length(), c.length) << c.offset << " " << c.count;
    if (c.length != 0) {
      EXPECT_EQ(view.Get_uint8(), bytes[c.offset]);
    }
    view.SetReadPosition(c.length);
    EXPECT_RAISES(kErrorEndOfFile, view.Get_uint8());
  }
  // Offset 16, the stream's very end, gave an empty view above; 17 lies beyond it and raises
  // instead.
  EXPECT_RAISES(kErrorEndOfFile, UpTo(stream, 17, 1));
}

}  // namespace
