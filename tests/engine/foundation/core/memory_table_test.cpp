#include "foundation/core/memory_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/core/errors.h"

namespace {

/// Counts the blocks that it has handed out and that are still alive, and refuses one request size.
class CountingAllocator final : public dng_memory_allocator {
 public:
  static constexpr size_t kRefused = 4096;

  std::unique_ptr<dng_memory_block> Allocate(size_t size) override {
    if (size == kRefused) ThrowDngError(kErrorMemoryFull);
    return std::make_unique<Counted>(dng_memory_allocator::Allocate(size), fLive);
  }

  int fLive = 0;

 private:
  struct Counted final : dng_memory_block {
    Counted(std::unique_ptr<dng_memory_block> block, int& live)
        : dng_memory_block(block->LogicalSize()), fBlock(std::move(block)), fLive(live) {
      SetStorage(fBlock->Buffer());  // Aligned already, so it stays where it is.
      ++fLive;
    }
    ~Counted() override { --fLive; }
    std::unique_ptr<dng_memory_block> fBlock;
    int& fLive;
  };
};

TEST(MemoryTable, HandsOutBlocksByAddressAndFreesWhatIsLeft) {
  CountingAllocator allocator;
  {
    zv_vc5_memory_table table(allocator);
    void* first = table.Allocate(100);
    void* second = table.Allocate(3);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    std::memset(first, 1, 100);
    EXPECT_EQ(allocator.fLive, 2);

    table.Free(second);
    EXPECT_EQ(allocator.fLive, 1);
    // What the table did not hand out, or has freed already, is passed over.
    int other = 0;
    table.Free(&other);
    table.Free(second);
    table.Free(nullptr);
    EXPECT_EQ(table.Count(), 1u);

    // The allocator's failures become null.
    EXPECT_EQ(table.Allocate(CountingAllocator::kRefused), nullptr);
    EXPECT_EQ(table.Allocate(size_t{1} << 33), nullptr);
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_NE(table.Allocate(0), nullptr);
  }
  EXPECT_EQ(allocator.fLive, 0);
}

}  // namespace
