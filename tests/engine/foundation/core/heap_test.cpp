#include "foundation/core/heap.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <thread>

#include "foundation/core/memory.h"
#include "foundation/core/page_size_choice.h"

namespace {

TEST(HeapThreads, BlocksOfAllSizesNeverOverlapAndThoseSaidToBeZeroedAre) {
  std::atomic<int> zeroed = 0;
  std::atomic<int> reused = 0;
  const auto churn = [&](uint8_t seed) {
    std::mt19937 random(seed);
    std::array<std::span<uint8_t>, 16> blocks;
    for (int round = 0; round < 400; ++round) {
      const size_t index = random() % blocks.size();
      const auto mark = static_cast<uint8_t>(seed * blocks.size() + index + 1);
      std::span<uint8_t>& block = blocks[index];
      for (size_t i = 0; i < block.size(); i += 509) ASSERT_EQ(block[block.size() - 1 - i], mark);
      HeapFree(block.data());

      const size_t size = 1 + random() % (size_t{4 << 20} >> random() % 10);
      bool isZeroed = false;
      block = {static_cast<uint8_t*>(HeapAllocate(size, isZeroed)), size};
      ASSERT_EQ(reinterpret_cast<uintptr_t>(block.data()) % alignof(std::max_align_t), 0u);
      if (isZeroed) {
        ++zeroed;
        for (size_t i = 0; i < size; i += 257) ASSERT_EQ(block[i], 0) << i << " of " << size;
        ASSERT_EQ(block[size - 1], 0);
      } else if (size >= 32 << 10) {
        ++reused;
      }
      std::memset(block.data(), mark, size);
      if (round % 100 == 0) ReleaseSpareHeap();
    }
    for (const auto block : blocks) HeapFree(block.data());
  };
  {
    std::vector<std::jthread> threads;
    for (uint8_t seed = 0; seed < 4; ++seed) threads.emplace_back(churn, seed);
  }
  if (zeroed == 0) GTEST_SKIP() << "Blocks come straight from malloc in this build";
  EXPECT_GT(reused, 0);
}

TEST(HeapThreads, FreshMemoryIsFaultedAheadOfTheBlocks) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "The thread sanitizer's own memory faults as the blocks are written";
#endif
  constexpr size_t kBlock = 256 << 10;
  constexpr size_t kBlocks = 48;  // Three quarters of the reserve.
  const auto faults = [] {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
  };
  // Faults with the reserve in place, or none when blocks come straight from malloc.
  const auto faultedWithReserve = [&]() -> std::optional<long> {
    ReleaseSpareHeap();
    // Larger than any piece of spare memory that could not be given back, so mapped fresh.
    bool fresh = false;
    std::vector<void*> blocks = {HeapAllocate(8 << 20, fresh)};
    if (!fresh) {
      HeapFree(blocks[0]);
      return std::nullopt;
    }
    blocks.reserve(kBlocks + 1);
    // The heap's own threads fault the reserve; on a busy machine they may take seconds to be given a processor.
    for (int wait = 0; wait < 3000 && SpareHeapBytes() < kFreshHeapReserve; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Without the reserve, each fresh huge page faults here, or each small one.
    const auto before = faults();
    for (size_t i = 0; i < kBlocks; ++i) {
      blocks.push_back(HeapAllocate(kBlock));
      std::memset(blocks.back(), 1, kBlock);
    }
    const long faulted = static_cast<long>(faults() - before);
    for (void* block : blocks) HeapFree(block);
    return faulted;
  };
  // A machine short of memory may take back some of the reserve's pages before they are used, so the reserve has a
  // few tries to show itself; without it every try faults dozens of times.
  constexpr int kTries = 3;
  long fewest = std::numeric_limits<long>::max();
  for (int i = 0; i < kTries && fewest > 2; ++i) {
    const std::optional<long> faulted = faultedWithReserve();
    if (!faulted) GTEST_SKIP() << "Blocks come straight from malloc in this build";
    fewest = std::min(fewest, *faulted);
  }
  EXPECT_LE(fewest, 2);
}

TEST(Heap, FreedMemoryServesOtherSizesOrIsGivenBack) {
  constexpr size_t kMegabyte = 1 << 20;
  // A trial of huge pages, which runs while small pages serve, and the reserve may add to the spare memory at any time.
  constexpr size_t kTrialPage = 2 * kMegabyte + kFreshHeapReserve;
  ReleaseSpareHeap();
  const size_t before = SpareHeapBytes();
  DefaultAllocator().Allocate(32 * kMegabyte);
  if (SpareHeapBytes() == 0) GTEST_SKIP() << "Blocks come straight from malloc in this build";
  const size_t kept = SpareHeapBytes();
  // What was spare before made way for the block.
  EXPECT_GE(kept, 32 * kMegabyte);

  std::vector<std::unique_ptr<dng_memory_block>> tiles;
  for (int i = 0; i < 100; ++i) tiles.push_back(DefaultAllocator().Allocate(kMegabyte / 4));
  tiles.clear();
  EXPECT_LE(SpareHeapBytes(), kept + kTrialPage);

  // A block that the spare memory cannot hold takes its place rather than adding to it.
  const auto large = DefaultAllocator().Allocate(64 * kMegabyte);
  EXPECT_LE(SpareHeapBytes(), before + 2 * kMegabyte + kTrialPage);
}

TEST(Heap, AllTheSpareMemoryIsGivenBack) {
  constexpr size_t kBlock = size_t{96} << 20;
  // Pieces of huge pages that blocks still use, and the spare memory that no page was faulted of: the end of the
  // block's huge page and most of a huge page being tried.
  constexpr size_t kUnreleased = size_t{6} << 20;
  const auto residentBytes = [] {
    size_t pages = 0;
    size_t resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
  };
  void* block = HeapAllocate(kBlock);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, kBlock);
  HeapFree(block);
  const size_t spare = SpareHeapBytes();
  if (spare < kBlock) GTEST_SKIP() << "Blocks come straight from malloc in this build";
  const size_t before = residentBytes();
  // Enough to be given back on several threads, in shares that must miss none of it.
  ReleaseSpareHeap();
  EXPECT_GE(before - std::min(before, residentBytes()), spare - kUnreleased);
}

TEST(HeapPageSize, SmallPagesServeUntilTheFirstTrialAndWhileHugePagesComeSlowlyAndOneIsTriedAtATime) {
  constexpr size_t kPage = size_t{2} << 20;
  constexpr double kQuick = 1e-4;
  constexpr double kSlow = 8e-3;
  constexpr double kSoon = zv_page_size_choice::kSecondsBetweenTrials / 2;
  double now = 100;
  const auto smallBytesUntilTrial = [&](zv_page_size_choice& choice) {
    size_t bytes = 0;
    while (!choice.TrialDue(now) && bytes <= 2 * zv_page_size_choice::kSmallBytesBetweenTrials) {
      EXPECT_FALSE(choice.HugePagesFor(kPage, now));
      bytes += kPage;
    }
    return bytes;
  };

  zv_page_size_choice choice;
  // Nothing is known yet, and nobody waits for the first trial.
  EXPECT_FALSE(choice.HugePagesFor(kPage, now));
  EXPECT_TRUE(choice.TrialDue(now));
  EXPECT_FALSE(choice.HugePagesFor(kPage, now));
  EXPECT_EQ(choice.TimingLeft(now), 0);
  choice.HugePageTook(kQuick, now);

  for (int mapping = 0; mapping < 3; ++mapping) {
    EXPECT_TRUE(choice.HugePagesFor(kPage, now));
    // Until that huge page has been timed, or has taken long enough to be slow.
    EXPECT_NEAR(choice.TimingLeft(now + kQuick), zv_page_size_choice::kSlowHugePageSeconds - kQuick, 1e-9);
    EXPECT_EQ(choice.TimingLeft(now + zv_page_size_choice::kSlowHugePageSeconds), 0);
    EXPECT_FALSE(choice.HugePagesFor(kPage, now));
    EXPECT_FALSE(choice.TrialDue(now));
    choice.HugePageTook(kQuick, now);
    EXPECT_EQ(choice.TimingLeft(now), 0);
  }

  for (int trial = 0; trial < 2; ++trial) {
    choice.HugePageTook(kSlow, now);
    EXPECT_EQ(smallBytesUntilTrial(choice), zv_page_size_choice::kSmallBytesBetweenTrials) << trial;
    // However much the other threads map while the trial runs, and without waiting for it.
    EXPECT_EQ(choice.TimingLeft(now), 0);
    for (int i = 0; i < 64; ++i) {
      EXPECT_FALSE(choice.HugePagesFor(kPage, now));
      EXPECT_FALSE(choice.TrialDue(now + 10));
    }
  }

  // Where little is mapped, after a while.
  choice.HugePageTook(kSlow, now);
  EXPECT_FALSE(choice.HugePagesFor(kPage, now));
  EXPECT_FALSE(choice.TrialDue(now + kSoon));
  EXPECT_TRUE(choice.TrialDue(now + 2 * kSoon));
  now += 2 * kSoon;
  choice.HugePageTook(kQuick, now);
  EXPECT_TRUE(choice.HugePagesFor(kPage, now));
}

}  // namespace
