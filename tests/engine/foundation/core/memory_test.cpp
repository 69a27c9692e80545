/*
 * Checks aligned memory blocks, their size limits, and the counted block whose handles share bytes
 * until one of them writes. Sharing is seen by comparing addresses: equal ones mean that nothing
 * was copied yet. The last test repeats this with four threads that write at the same time.
 */
#include "foundation/core/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "foundation/core/byte_order.h"
#include "foundation/core/ref_counted_block.h"
#include "support/raises.h"

namespace {

TEST(Memory, BlocksAreAlignedAndPadded) {
  for (const size_t size : {0, 1, 33, 100'000}) {
    const auto block = DefaultAllocator().Allocate(size);
    EXPECT_EQ(block->LogicalSize(), size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block->Buffer()) % dng_memory_block::kAlignment, 0U);
    // Fills the padding after the logical size as well, since callers may write there too.
    std::fill_n(block->Buffer(), size + dng_memory_block::kPadding, 7);
    EXPECT_TRUE(std::ranges::equal(block->Clone(DefaultAllocator())->Span(), block->Span()));
  }
}

TEST(Memory, OversizedRequestsRaiseInsteadOfWrapping) {
  EXPECT_RAISES(kErrorOverflow, DefaultAllocator().Allocate(UINT32_MAX - 100));
  // Cut to 32 bits this size would be 16, and the product below would be 0, so a wrapped request
  // would look small and succeed.
  EXPECT_RAISES(kErrorOverflow, DefaultAllocator().Allocate((size_t{1} << 32) + 16));
  EXPECT_RAISES(kErrorOverflow, dng_memory_data(0x10000, 0x10000));
}

TEST(RefCountedBlock, SharesUntilWritten) {
  const dng_ref_counted_block original(AsBytes("abc"));
  dng_ref_counted_block copy = original;
  EXPECT_EQ(copy.Span().data(), original.Span().data());

  uint8_t* own = copy.WriteableSpan().data();
  own[0] = 'x';
  // The copy shares with nobody by now, so asking again must not move the bytes.
  EXPECT_EQ(copy.WriteableSpan().data(), own);
  EXPECT_EQ(AsText(copy.Span()), "xbc");
  EXPECT_EQ(AsText(original.Span()), "abc");
}

TEST(RefCountedBlock, ThreadsWriteOnlyToTheirOwnCopies) {
  std::vector handles(4, dng_ref_counted_block(AsBytes("..")));
  {
    // The threads join where this block ends, so the checks after it read finished writes.
    std::vector<std::jthread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&handles, i] { handles[i].WriteableSpan()[0] = '0' + i; });
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(AsText(handles[i].Span()), std::to_string(i) + ".");
}

}  // namespace
