/*
 * Checks how often a costly pipe is computed when its results are cached, read by several threads,
 * dropped or evicted. The fixture's pipe ends in a stage that counts the pixels passing through
 * it, so sharing shows in the count: 350000 for one full computation of the 500 by 700 image.
 * Renders and images given the same fingerprint and spec meet in one process-wide cache, while the
 * tests after the fixture's build an entry or a cache of their own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "foundation/host/engine_host.h"
#include "render/cache/cache_image.h"
#include "render/cache/cache_stage.h"
#include "render/cache/computed_image.h"
#include "render/cache/entry.h"
#include "render/cache/result_cache.h"
#include "render/pipe/image_stages.h"
#include "support/raises.h"
#include "support/stages.h"

namespace {

using namespace test;

dng_fingerprint NewFingerprint() {
  dng_md5_printer printer;
  printer.ProcessValues(AssignCacheKindID());
  return printer.Result();
}

class Cache : public testing::Test {
 protected:
  /// Counts the pixels that pass, and fails on request.
  struct Meter : zv_stage_simple_32 {
    explicit Meter(Cache& test) : zv_stage_simple_32(3), fTest(test) {}
    void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32&, const dng_rect& area) override {
      // Several threads add at once, hence the atomic. The area is counted before the check, so a
      // piece that fails has already raised the total.
      fTest.fComputed += area.PixelCount();
      if (fTest.fComputed > fTest.fFailAfter) ThrowDngError(kErrorMemoryFull);
    }
    Cache& fTest;
  };

  ~Cache() override { PurgeStageResultCache(); }

  std::unique_ptr<zv_pipe> CostlyPipe() {
    auto pipe = std::make_unique<zv_pipe>("Costly");
    AppendStage_GetImage(*pipe, *fSource);
    pipe->Append<Meter>(*this);
    return pipe;
  }

  // Builds new pipes on each call, so only the process-wide cache, found again by fFingerprint and
  // fSpec, can carry pixels from one render to the next. Threads may call this together because it
  // only reads the fixture's plain members and the counters are atomic.
  Pixels RenderThroughStage(const dng_rect& area) {
    zv_host host;
    host.SetThreadCount(4);
    const auto result = host.Make_dng_image(area, 3, PixelType::kUint16);
    zv_pipe pipe("Test");
    AppendStage_Cache(pipe, CostlyPipe(), fSpec, fFingerprint);
    AppendStage_PutImage(pipe, *result);
    pipe.PrepareAndRun(host, area);
    return Pixels(*result);
  }

  const dng_rect fBounds{10, -20, 510, 680};
  // Members are initialised in the order declared: the source needs fBounds and fExpected reads
  // the source, so keep this order.
  const std::unique_ptr<dng_image> fSource = ImageOf(fBounds, 3, PixelType::kUint16, Noise);
  const Pixels fExpected{*fSource};
  zv_cache_image_spec fSpec{fBounds, PixelType::kUint16, 3};
  dng_fingerprint fFingerprint = NewFingerprint();
  std::atomic<uint64_t> fComputed = 0;
  std::atomic<uint64_t> fFailAfter = UINT64_MAX;
};

TEST_F(Cache, ThreadsOfSeveralRendersComputeEachPixelOnce) {
  for (const uint32_t minCellPixels : {0, 150000}) {
    fSpec.fMinCellPixels = minCellPixels;
    // With the fingerprint of the first pass, the second could find cells already computed and
    // count too few pixels.
    fFingerprint = NewFingerprint();
    fComputed = 0;
    const auto image = MakeCacheImage(CostlyPipe(), fSpec, fFingerprint);
    {
      const std::jthread first([&] { EXPECT_TRUE(RenderThroughStage(fBounds) == fExpected); });
      const std::jthread second([&] { EXPECT_TRUE(RenderThroughStage(fBounds) == fExpected); });
      EXPECT_TRUE(Pixels(*image->Clone()) == fExpected);
    }
    // The brace above has joined both threads, so the count is final. A cell computed by two of
    // the three readers would push it past 350000.
    EXPECT_EQ(fComputed, fBounds.PixelCount());
  }
}

TEST_F(Cache, ComputesOnlyWhatIsReadEvenBeyondTheEdge) {
  // The area lies wholly below and to the right of the image, so reads are clamped to its last row
  // and column, 509 and 679.
  EXPECT_EQ(RenderThroughStage({600, 700, 610, 710})(605, 705), fExpected(509, 679));
  const uint64_t corner = fComputed;
  EXPECT_LT(corner, fBounds.PixelCount() / 4);
  EXPECT_EQ(MaxDifference(RenderThroughStage({505, 675, 510, 680}), fExpected), 0);
  EXPECT_EQ(fComputed, corner);

  fFingerprint = {};
  EXPECT_EQ(MaxDifference(RenderThroughStage({505, 675, 510, 680}), fExpected), 0);
  EXPECT_EQ(fComputed, 2 * corner) << "a null fingerprint shares nothing";
}

TEST_F(Cache, ACellThatFailedHalfwayOnSomeThreadIsComputedAgain) {
  // A minimum of 1048576 pixels is more than the whole image has. The limit of 349900 then lets
  // nearly all of it through before a piece throws, so the cell fails with most of its work done.
  fSpec.fMinCellPixels = 1 << 20;
  fFailAfter = fBounds.PixelCount() - 100;
  EXPECT_RAISES(kErrorMemoryFull, RenderThroughStage(fBounds));
  fFailAfter = UINT64_MAX;
  EXPECT_TRUE(RenderThroughStage(fBounds) == fExpected);
}

TEST_F(Cache, HoldsWhatReadsAnImageWithoutTheLockOnlyWhereItsPixelsAreComputed) {
  const auto image = MakeCacheImage(CostlyPipe(), fSpec, fFingerprint);
  const dng_rect part(10, -20, 200, 100);
  // Nothing is computed yet, so there is nothing to hold, and asking must not start the work
  // either.
  EXPECT_EQ(HoldForReading(*image, part), nullptr);
  EXPECT_EQ(fComputed, 0u);
  EXPECT_TRUE(Pixels(*image) == fExpected);
  const auto held = HoldForReading(*image, part);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(MaxDifference(Pixels(*held), fExpected), 0);
  EXPECT_EQ(fComputed, fBounds.PixelCount());
  const auto plain = ImageOf(fBounds, 3, PixelType::kUint16, Noise);
  EXPECT_EQ(HoldForReading(*plain, part).get(), plain.get());
}

TEST_F(Cache, DroppedTilesAreComputedAgain) {
  const auto image = MakeCacheImage(CostlyPipe(), fSpec, fFingerprint);
  EXPECT_TRUE(Pixels(*image) == fExpected);
  // The area is the single pixel at the top left. Reading again must recompute something, but less
  // than a quarter of the image, which puts the count between 350000 and 437500.
  zv_stage_result_cache::Get().LookupEntry(fFingerprint, fSpec)->Image().EmptyTiles({10, -20, 11, -19});
  EXPECT_TRUE(Pixels(*image) == fExpected);
  EXPECT_GT(fComputed, fBounds.PixelCount());
  EXPECT_LT(fComputed, fBounds.PixelCount() * 5 / 4);
  EXPECT_RAISES(kErrorProgram, image->SetConstant(0, fBounds));
}

TEST_F(Cache, ARenderReadsTheCellsOfTheRenderBeforeAndComputesThoseDroppedSinceAgain) {
  EXPECT_TRUE(RenderThroughStage(fBounds) == fExpected);
  EXPECT_TRUE(RenderThroughStage(fBounds) == fExpected);
  EXPECT_EQ(fComputed, fBounds.PixelCount());
  zv_stage_result_cache::Get().LookupEntry(fFingerprint, fSpec)->Image().EmptyTiles({10, -20, 11, -19});
  EXPECT_TRUE(RenderThroughStage(fBounds) == fExpected);
  EXPECT_GT(fComputed, fBounds.PixelCount());
  EXPECT_LT(fComputed, fBounds.PixelCount() * 5 / 4);
}

// Read by the tiles of renders on several threads at once, and beyond its edge.
TEST_F(Cache, AComputedImageGivesThePipesPixelsToReadsOnSeveralThreadsAndKeepsNone) {
  const auto image = MakeComputedImage(CostlyPipe(), fSpec);
  const auto render = [&](const dng_rect& area) {
    zv_host host;
    host.SetThreadCount(4);
    const auto result = host.Make_dng_image(area, 3, PixelType::kUint16);
    zv_pipe pipe("Test");
    AppendStage_GetImage(pipe, *image);
    AppendStage_PutImage(pipe, *result);
    pipe.PrepareAndRun(host, area);
    return Pixels(*result);
  };
  {
    const std::jthread first([&] { EXPECT_TRUE(render(fBounds) == fExpected); });
    const std::jthread second([&] { EXPECT_TRUE(render(fBounds) == fExpected); });
  }
  // Since no pixels are kept, each render pays for the whole image: 700000 in all.
  EXPECT_EQ(fComputed, 2 * fBounds.PixelCount());
  EXPECT_EQ(render({600, 700, 610, 710})(605, 705), fExpected(509, 679));
}

TEST(CacheEntry, AThreadThatWouldWaitComputesTheCellsBesideInstead) {
  const dng_rect bounds(0, 0, 100, 4000);
  zv_cache_stage_entry entry({bounds, PixelType::kUint16, 3});
  const dng_rect first = entry.CellsAround({0, 0, 1, 1});
  // The cell holds column 0, so padding by its width on both sides and clipping to the bounds
  // leaves the cell and one more width to its right.
  const dng_rect beside = first.Padded(0, first.W()) & bounds;
  ASSERT_LT(beside.W(), bounds.W());

  std::mutex mutex;
  std::vector<dng_rect> pieces;
  const auto record = [&](const dng_rect& piece) {
    const std::lock_guard lock(mutex);
    pieces.push_back(piece);
  };
  // The first cell's pieces wait until the other thread has helped, which it can only do beside them, or for long:
  // long enough for a loaded machine, since a thread that waited instead of helping would be freed only by that.
  std::atomic<bool> started = false, helped = false;
  const zv_use_stage_result_cache_tiles pin(entry);
  std::jthread slow([&] {
    entry.ComputeCells(
        first,
        [&](const dng_rect& piece) {
          started = true;
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
          while (!helped && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
          record(piece);
        },
        nullptr);
  });
  while (!started) std::this_thread::yield();
  entry.ComputeCells(
      first,
      [&](const dng_rect& piece) {
        record(piece);
        // A piece outside the first cell shows that this thread helped instead of waiting, and it
        // releases the other one.
        if ((piece & first).IsEmpty()) helped = true;
      },
      nullptr, bounds);
  // The loop below reads pieces without the lock, which needs the other thread to have ended.
  slow.join();

  // The cell asked for and the cells beside it, each pixel once.
  dng_rect covered;
  uint64_t pixels = 0;
  for (const dng_rect& piece : pieces) {
    // Joining rectangles gives the smallest one around both, which hides gaps and overlaps. The
    // sum of pixels is there to expose them.
    covered = covered | piece;
    pixels += piece.PixelCount();
  }
  EXPECT_TRUE(helped);
  EXPECT_EQ(covered, beside);
  EXPECT_EQ(pixels, beside.PixelCount());
}

TEST(ResultCache, EvictsTheOldestIdleResultsBeyondItsLimits) {
  zv_stage_result_cache cache({.fMinImages = 2, .fMaxImages = 4, .fMaxBytes = 1 << 20});
  const dng_rect bounds(0, 0, 512, 600);
  const auto lookup = [&](uint8_t name) { return cache.LookupEntry({{name}}, {bounds}); };
  const auto mark = [&](uint8_t name) { lookup(name)->Image().SetConstant(name, bounds); };
  // Looking up a missing name makes an empty entry without the constant. Ask only for names that
  // should be there, and count the images first, or the question itself may evict one.
  const auto survives = [&](uint8_t name) { return lookup(name)->Image().IsConstantArea(bounds) == name; };

  const auto held = lookup(1);
  // Five names compete for four places. 1 is held and 2 is used again after 3, so 3 is the oldest
  // idle result and goes.
  for (const uint8_t name : {1, 2, 3, 4, 2, 5}) mark(name);
  EXPECT_EQ(cache.ImageCount(), 4u);
  EXPECT_TRUE(survives(1) && survives(2) && survives(4) && survives(5));

  const auto filled = ImageOf(bounds, 1, PixelType::kUint16, Noise);
  // Each copy takes 512 * 600 * 2 = 614400 bytes, so two need 1228800 against a limit of 1048576.
  for (const uint8_t name : {6, 7}) lookup(name)->Image().CopyArea(*filled, bounds, 0, 1);
  mark(8);
  EXPECT_EQ(cache.ImageCount(), 3u) << "two full images exceed the byte limit";

  cache.Purge();
  EXPECT_EQ(cache.ImageCount(), 1u);
  EXPECT_TRUE(survives(1));
}

TEST(ResultCache, KeepsValuesWithinTheirBytesTheLeastRecentlyFoundGoingFirst) {
  zv_stage_result_cache cache({.fMaxValueBytes = 100});
  const auto keep = [&](uint8_t name, uint64_t bytes) {
    cache.KeepValue({{name}}, std::make_shared<int>(name), bytes);
  };
  // Finding a value also makes it the most recent, so every check here changes what goes next.
  const auto kept = [&](uint8_t name) {
    const auto value = std::static_pointer_cast<const int>(cache.FindValue({{name}}));
    return value && *value == name;
  };

  keep(1, 40);
  keep(2, 40);
  EXPECT_TRUE(kept(1));
  // This would make 120 bytes. 1 was found after 2 was kept, so 2 goes and 80 remain.
  keep(3, 40);
  EXPECT_TRUE(kept(1) && kept(3));
  EXPECT_FALSE(kept(2)) << "the least recently found goes first";

  // 40 + 60 is exactly the limit and still fits. If the old 40 bytes of 3 counted too, the sum of
  // 140 would push 1 out.
  keep(3, 60);
  EXPECT_TRUE(kept(1) && kept(3)) << "a value kept again replaces the one before";
  keep(4, 101);
  EXPECT_FALSE(kept(4)) << "larger than the limit";
  EXPECT_TRUE(kept(1) && kept(3));

  cache.Purge();
  EXPECT_FALSE(kept(1) || kept(3));
}

}  // namespace
