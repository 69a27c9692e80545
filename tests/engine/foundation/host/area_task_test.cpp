/*
 * Runs area tasks, range loops and filter tasks on a host of eight threads, and checks how the
 * work is cut up, shared, cancelled and reported. LambdaTask passes each tile to a lambda and
 * records the thread counts given to Start and Finish, so a count of 0 in finished shows that a
 * run broke off. Coverage is checked by counting the visits to each pixel or row. The tests of
 * cancelling and failing make threads wait for one another on purpose, so a fault in the
 * scheduling may show as a hang instead of a failed check.
 */
#include "foundation/host/area_task.h"

#include <gmock/gmock.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <thread>

#include "foundation/host/abort_sniffer.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/filter_task.h"
#include "foundation/host/parallel_for.h"
#include "foundation/host/range_task.h"
#include "foundation/image/image.h"
#include "foundation/platform/machine.h"
#include "foundation/threads/message_queue.h"
#include "foundation/threads/task_queues.h"
#include "support/raises.h"

namespace {

using testing::Each;
using testing::ElementsAre;
using testing::Pair;

// Opens the protected limits of the base class to the tests and forwards Process to a lambda,
// which may run on several threads at once. Anything that the lambda shares between threads needs
// its own protection.
struct LambdaTask : dng_area_task {
  using Body = std::function<void(uint32_t, const dng_rect&, dng_abort_sniffer*)>;
  using dng_area_task::fMaxThreads, dng_area_task::fMaxTileSize, dng_area_task::fUnitCell;

  explicit LambdaTask(Body body = {}) : body(std::move(body)) {}
  dng_rect RepeatingTile1() const override { return grid; }
  void Start(uint32_t threads, dng_point, dng_memory_allocator&, dng_abort_sniffer*) override { started = threads; }
  void Process(uint32_t thread, const dng_rect& tile, dng_abort_sniffer* sniffer) override {
    if (body) body(thread, tile, sniffer);
  }
  void Finish(uint32_t threads) override { finished = threads; }

  Body body;
  dng_rect grid;
  uint32_t started = 0;
  uint32_t finished = 0;
};

/// Raises a foreign exception once told to, and objects to any thread but its maker's.
struct FlagSniffer : dng_abort_sniffer {
  void Sniff() override {
    EXPECT_EQ(std::this_thread::get_id(), owner);
    if (cancelled) throw std::runtime_error("stop");
  }
  // Whoever constructs the sniffer becomes its owner, so it has to be made on the thread that
  // starts the task.
  std::thread::id owner = std::this_thread::get_id();
  std::atomic<bool> cancelled = false;
};

// Fixes the thread count at eight, so that the expected numbers do not depend on the machine.
struct EightThreadHost : zv_host {
  explicit EightThreadHost(dng_abort_sniffer* sniffer = nullptr) : zv_host(nullptr, sniffer) { SetThreadCount(8); }
};

// Leaves only by an exception from Sniff, and yields in between so that the thread to be waited
// for can run even on a single core.
[[noreturn]] void SniffUntilStopped(dng_abort_sniffer* sniffer) {
  for (;; std::this_thread::yield()) sniffer->Sniff();
}

const dng_rect kLargeArea(0, 0, 1000, 2000);

TEST(AreaTask, TilesAreEqualisedAndRespectTheUnitCell) {
  LambdaTask task;
  // 1000 is shared out as four equal tiles of 250, which leaves no small remainder at the end.
  EXPECT_EQ(task.FindTileSize({0, 0, 1000, 1000}), dng_point(250, 250));
  task.grid = {0, 0, 255, 255};
  task.fUnitCell = {2, 2};
  task.fMaxTileSize = {256, 255};
  // 255 is no multiple of the cell's 2. It goes up to 256 where the maximum leaves room, and down
  // to 254 where the maximum is 255.
  EXPECT_EQ(task.FindTileSize({0, 0, 1000, 1000}), dng_point(256, 254));
  task.fMaxTileSize = {1, 1};
  // The cell wins over a smaller maximum, since a tile must hold at least one whole cell.
  EXPECT_EQ(task.FindTileSize({0, 0, 1000, 1000}), dng_point(2, 2));
}

TEST(AreaTaskThreads, ShareOnlyAreasThatAreWorthIt) {
  // 100,000 pixels are worth two threads and 60,000 only one. The task's own maximum caps the
  // eight, and an empty area still goes through Start and Finish with one thread.
  const struct {
    dng_point size;
    uint32_t maxThreads, expected;
  } cases[] = {{{3000, 4000}, 128, 8}, {{1000, 100}, 128, 2}, {{300, 200}, 128, 1},
               {{3000, 4000}, 3, 3},   {{3000, 4000}, 1, 1},  {{0, 0}, 128, 1}};
  for (const auto& [size, maxThreads, expected] : cases) {
    LambdaTask task;
    task.fMaxThreads = maxThreads;
    EightThreadHost().PerformAreaTask(task, dng_rect(size));
    EXPECT_EQ(task.started, expected) << size.v << " x " << size.h;
    EXPECT_EQ(task.finished, expected);
  }
}

TEST(AreaTaskThreads, VisitEveryPixelOnceWithinTheGrid) {
  // Starts at a negative row and off the grid, so that the first tiles in both directions are
  // partial ones.
  const dng_rect area(-7, 13, 600, 1500);
  std::vector<uint8_t> visits(area.PixelCount());
  std::array<uint64_t, 8> pixelsPerThread{};
  LambdaTask task([&](uint32_t thread, const dng_rect& tile, dng_abort_sniffer*) {
    // Counts the grid cells that the tile touches. One means that no tile crosses a line of the
    // grid of 90 by 70.
    EXPECT_EQ(dng_tile_iterator(dng_rect(5, 5, 95, 75), tile).TileCount(), 1u);
    // Plain counters suffice, as a thread adds only to its own slot; at() raises if an index
    // reaches eight.
    pixelsPerThread.at(thread) += tile.PixelCount();
    for (int32_t row = tile.t; row < tile.b; ++row) {
      // Needs no lock as long as tiles do not overlap, because threads then write different bytes.
      // An overlap shows as a count other than 1.
      for (int32_t col = tile.l; col < tile.r; ++col) ++visits[(row - area.t) * area.W() + col - area.l];
    }
  });
  task.grid = {5, 5, 95, 75};
  struct : dng_area_task_progress {
    void FinishedArea(const dng_rect& tile) override { pixels += tile.PixelCount(); }
    // Atomic, so that the sum holds whichever threads report their tiles.
    std::atomic<uint64_t> pixels = 0;
  } progress;

  EightThreadHost().PerformAreaTask(task, area, &progress);
  EXPECT_EQ(std::ranges::count(visits, 1), std::ssize(visits));
  EXPECT_THAT(pixelsPerThread, Each(testing::Gt(0u)));
  EXPECT_EQ(progress.pixels, area.PixelCount());
}

TEST(AreaTaskThreads, ATaskThatAllowsItEndsEachStripInBandsOfWholeCellsWithinItsTiles) {
  struct BandingTask : LambdaTask {
    using LambdaTask::LambdaTask;
    bool SplitsLastTiles() const override { return true; }
  };
  std::mutex mutex;
  std::vector<dng_rect> pieces;
  BandingTask task([&](uint32_t, const dng_rect& tile, dng_abort_sniffer*) {
    const std::lock_guard lock(mutex);
    pieces.push_back(tile);
  });
  // Four equal tiles of 1000 rows would have 250, which the cell of 6 rows raises to 252. The last
  // tile keeps 1000 - 3 * 252 = 244.
  task.fUnitCell = {6, 1};
  EightThreadHost().PerformAreaTask(task, kLargeArea);

  // Each strip of 1000 rows has tiles of 252 rows, the last of 244, and bands of 66 rows.
  const auto tileTop = [](int32_t row) { return std::min(row / 252, 3) * 252; };
  std::vector<uint8_t> visits(kLargeArea.PixelCount());
  size_t bands = 0;
  for (const dng_rect& piece : pieces) {
    // 1000 is no multiple of 6, so the piece at the bottom edge may end within a cell.
    EXPECT_TRUE(piece.H() % 6 == 0 || piece.b == kLargeArea.b) << piece.t << " to " << piece.b;
    // The first and the last row must belong to the same tile, as a band may divide a tile but not
    // join two.
    EXPECT_EQ(tileTop(piece.t), tileTop(piece.b - 1)) << piece.t << " to " << piece.b;
    bands += piece.H() <= 66;
    for (int32_t row = piece.t; row < piece.b; ++row) {
      for (int32_t col = piece.l; col < piece.r; ++col) ++visits[row * kLargeArea.W() + col];
    }
  }
  EXPECT_EQ(std::ranges::count(visits, 1), std::ssize(visits));
  // The last 244 rows of a strip make three bands of 66 and one of 46, and there are eight strips.
  EXPECT_GE(bands, 8u * 4);
}

TEST(AreaTaskThreads, ATaskThatAllowsItTakesBlocksWhereStripsWouldBeNarrowerThanItsTiles) {
  struct BandingTask : LambdaTask {
    using LambdaTask::fMinTaskArea;
    using LambdaTask::LambdaTask;
    bool SplitsLastTiles() const override { return true; }
  };
  // 500 rows by 750 columns, off the origin. Eight strips would have about 94 columns, and four
  // blocks side by side about 188.
  const dng_rect area(3, 5, 503, 755);
  std::mutex mutex;
  std::vector<std::pair<uint32_t, dng_rect>> pieces;
  const auto record = [&](uint32_t thread, const dng_rect& tile, dng_abort_sniffer*) {
    const std::lock_guard lock(mutex);
    pieces.emplace_back(thread, tile);
  };
  // Strips of 96 columns, or on two rows of four, of 192.
  for (const bool blocks : {true, false}) {
    BandingTask task(record);
    // The area holds 375,000 pixels, or more than 22 times this minimum, which is enough to engage
    // all eight threads.
    task.fMinTaskArea = 16 * 1024;
    task.fMaxTileSize = {96, 192};
    // At 96 columns a tile fits into a strip, so nothing is gained by blocks and the strips stay.
    if (!blocks) task.fMaxTileSize = {96, 96};
    pieces.clear();
    EightThreadHost().PerformAreaTask(task, area);
    EXPECT_EQ(task.started, 8u);

    std::vector<uint8_t> visits(area.PixelCount());
    for (const auto& [thread, piece] : pieces) {
      for (int32_t row = piece.t; row < piece.b; ++row) {
        for (int32_t col = piece.l; col < piece.r; ++col) ++visits[(row - area.t) * area.W() + col - area.l];
      }
    }
    EXPECT_EQ(std::ranges::count(visits, 1), std::ssize(visits));
    const auto widest = std::ranges::max(pieces, {}, [](const auto& piece) { return piece.second.W(); });
    const auto tallest = std::ranges::max(pieces, {}, [](const auto& piece) { return piece.second.H(); });
    // The widest piece tells the two layouts apart: 192 columns occur only if the area was cut
    // into blocks.
    EXPECT_EQ(widest.second.W(), blocks ? 192 : 96);
    EXPECT_LE(tallest.second.H(), 96);
    // A block's tiles lie within its half of the rows.
    const auto half = [&](int32_t row) { return row < area.t + 250; };
    for (const auto& [thread, piece] : pieces) {
      EXPECT_TRUE(!blocks || half(piece.t) == half(piece.b - 1)) << piece.t << " to " << piece.b;
    }
  }
}

TEST(AreaTaskThreads, OthersFinishTheStripOfOneThatIsHeldUp) {
  std::atomic<uint64_t> pixelsLeft = kLargeArea.PixelCount();
  LambdaTask task([&](uint32_t, const dng_rect& tile, dng_abort_sniffer*) {
    // Counts the tile before any waiting, so that the held-up thread does not wait for its own
    // pixels. It goes on only when the other tiles are done, including the rest of its strip,
    // which others therefore have to take over.
    pixelsLeft -= tile.PixelCount();
    while (tile.TL() == kLargeArea.TL() && pixelsLeft > 0) std::this_thread::yield();
  });
  EightThreadHost().PerformAreaTask(task, kLargeArea);
  EXPECT_EQ(pixelsLeft, 0u);
}

TEST(AreaTaskThreads, MoreNestedTasksThanCoresAllFinishOnEveryQueue) {
  // More jobs than the machine has processors, each of which starts tasks and waits for them. If
  // waiting jobs could hold up the threads that their inner work needs, the latch would never
  // open.
  const uint32_t count = 5 * ProcessorCount(true) + 40;
  for (plinth::TCQueue* queue : {&plinth::ParDef(), &plinth::ParLow()}) {
    std::atomic<uint64_t> innerItems = 0;
    // Each job holds a share of the latch. The wait below may return while the last job is still
    // inside count_down, and a latch on this stack could be gone by then.
    const auto done = std::make_shared<std::latch>(count);
    for (uint32_t i = 0; i < count; ++i) {
      plinth::RunLambda(*queue, [&, done] {
        EightThreadHost host;
        LambdaTask task([&](uint32_t, const dng_rect&, dng_abort_sniffer*) {
          ParallelFor(host, 4, [&](uint32_t, uint32_t) { ++innerItems; });
        });
        host.PerformAreaTask(task, {0, 0, 256, 2048});
        done->count_down();
      });
    }
    done->wait();
    // 256 by 2048 pixels make eight tiles, and each tile runs a loop of four items.
    EXPECT_EQ(innerItems, count * 8 * 4);
  }
}

TEST(AreaTaskThreads, ACancelStopsEveryThreadWhetherTheCallerWorksOrWaits) {
  for (const bool callerWaits : {false, true}) {
    FlagSniffer caller;
    std::atomic<int> helpersAtWork = 0;
    LambdaTask task([&](uint32_t, const dng_rect&, dng_abort_sniffer* sniffer) {
      // Helpers report that they are busy and then poll until stopped. The caller sets the flag
      // only after that, so the cancel has to reach a thread that is already at work.
      if (std::this_thread::get_id() != caller.owner) {
        ++helpersAtWork;
        SniffUntilStopped(sniffer);
      }
      while (helpersAtWork == 0) std::this_thread::yield();
      caller.cancelled = true;
      // Otherwise the caller returns from its tile without polling, and the host must notice the
      // cancel while it waits for the helper.
      if (!callerWaits) SniffUntilStopped(sniffer);
    });
    // With one tile for each of two threads, the caller has nothing left to poll for but the helper.
    EXPECT_RAISES(kErrorCancelled, EightThreadHost(&caller).PerformAreaTask(task, {0, 0, 256, 512}));
    // A run that was broken off must not call Finish.
    EXPECT_EQ(task.finished, 0u);
  }
}

TEST(AreaTaskThreads, AWorkersFailureReachesTheCallerInsteadOfTheCancelsItCauses) {
  const std::pair<std::function<void()>, dng_error_code> cases[] = {
      {[] { ThrowBadFormat(); }, kErrorBadFormat},
      {[] { throw std::bad_alloc(); }, kErrorMemoryFull},
      {[] { throw 1; }, kErrorProgram},
  };
  for (const auto& failure : cases) {
    LambdaTask task([&](uint32_t thread, const dng_rect&, dng_abort_sniffer* sniffer) {
      // One thread fails while the others poll until that failure stops them. Their cancels come
      // later and must not replace the first error, which arrives as an engine code even if a bare
      // int was thrown.
      if (thread == 1) failure.first();
      SniffUntilStopped(sniffer);
    });
    EXPECT_RAISES(failure.second, EightThreadHost().PerformAreaTask(task, kLargeArea));
    EXPECT_EQ(task.finished, 0u);
  }
}

TEST(AreaTaskThreads, TheCallerServesItsWorkersMessages) {
  uint64_t pixels = 0;
  // The sum needs no lock, because the handler runs on the one thread that serves the queue.
  zv_message_queue queue([&](uint32_t, void* tile) { pixels += static_cast<dng_rect*>(tile)->PixelCount(); });
  // Takes the tile by value, as the message carries a plain pointer. That pointer refers to this
  // call's parameter, so the message must be handled before SendMessage returns.
  LambdaTask task([&](uint32_t, dng_rect tile, dng_abort_sniffer*) { queue.SendMessage(0, &tile); });
  EightThreadHost host;
  // Tells the host which queue to serve while it waits. Without it the workers would wait for the
  // caller and the caller for them.
  host.fAreaTaskQueue = &queue;
  host.PerformAreaTask(task, kLargeArea);
  EXPECT_EQ(pixels, kLargeArea.PixelCount());
}

TEST(RangeTaskThreads, EachThreadGetsOneRun) {
  const auto runs = [](const zv_range_options& range) {
    // A pair of -1 would remain for a thread that was not called, which sets it apart from one
    // that got an empty run.
    std::vector<std::pair<int32_t, int32_t>> result(range.threadCount, {-1, -1});
    EightThreadHost host;
    RunRangeParallel(host, range, "runs",
                     [&](uint32_t thread, int32_t begin, int32_t end, auto*) { result.at(thread) = {begin, end}; });
    return result;
  };
  // Ten items for four threads make runs of 3, rounded up, and the last thread gets the single
  // item left.
  EXPECT_THAT(runs({0, 10, 1, 4}), ElementsAre(Pair(0, 3), Pair(3, 6), Pair(6, 9), Pair(9, 10)));
  // Runs are multiples of 8 here, so two threads use up the range and the others get an empty run
  // at its end.
  EXPECT_THAT(runs({0, 10, 8, 4}), ElementsAre(Pair(0, 8), Pair(8, 10), Pair(10, 10), Pair(10, 10)));
  // The length of this range does not fit into 32 signed bits, so the arithmetic has to be wider
  // than its ends.
  EXPECT_THAT(runs({INT32_MIN, INT32_MAX, 1, 2}), ElementsAre(Pair(INT32_MIN, 0), Pair(0, INT32_MAX)));
}

TEST(ParallelForThreads, CoversEveryRowOnceAndPassesFailuresOn) {
  EightThreadHost host;
  std::vector<int> visits(kLargeArea.H());
  ParallelForRows(host, kLargeArea, [&](const dng_rect& band, uint32_t) {
    // Bands divide the rows only and keep the full width, so counting rows is enough to prove
    // coverage.
    EXPECT_EQ(band.W(), kLargeArea.W());
    for (int32_t row = band.t; row < band.b; ++row) ++visits[row];
  });
  EXPECT_THAT(visits, Each(1));
  // Item 57 fails on whichever thread gets it, and the error must come out of the call itself.
  EXPECT_RAISES(kErrorBadFormat, ParallelFor(host, 100, [](uint32_t item, uint32_t) { RequireFormat(item != 57); }));
}

/// Copies each pixel's upper left neighbour.
struct ShiftTask : dng_filter_task {
  ShiftTask(const dng_image& src, dng_image& dst) : dng_filter_task("Shift", src, dst) {}
  // Asks for one more pixel on each side, since ProcessArea reads a row up and a column to the
  // left of its area.
  dng_rect SrcArea(const dng_rect& area) override { return area.Padded(1); }
  void ProcessArea(uint32_t, dng_pixel_buffer& src, dng_pixel_buffer& dst) override {
    for (int32_t row = dst.fArea.t; row < dst.fArea.b; ++row) {
      // At a tile's upper left this reads from the margin: from the neighbouring tile, or at the
      // image's edge from the repeated border.
      std::copy_n(src.Pixel<uint32_t>(row - 1, dst.fArea.l - 1), dst.fArea.W(), dst.Pixel<uint32_t>(row, dst.fArea.l));
    }
  }
};

TEST(FilterTaskThreads, ReadsAcrossTilesAndRepeatsTheEdge) {
  const dng_rect area(0, 0, 400, 700);
  // Packs the row into the upper 16 bits and the column into the lower ones, so a wrong value
  // shows where it came from. Clamping at 0 turns row or column -1 into the repeated edge.
  const auto code = [](int32_t row, int32_t col) { return uint32_t(std::max(row, 0) << 16 | std::max(col, 0)); };
  std::vector<uint32_t> pixels(area.PixelCount());
  std::vector<uint32_t> expected(area.PixelCount());
  for (int32_t i = 0; i < std::ssize(pixels); ++i) {
    pixels[i] = code(i / area.r, i % area.r);
    expected[i] = code(i / area.r - 1, i % area.r - 1);
  }
  dng_pixel_buffer buffer(area, 0, 1, PixelType::kUint32, PlanarConfiguration::kInterleaved, pixels.data());

  EightThreadHost host;
  const auto src = MakeImage(host, area, 1, PixelType::kUint32);
  const auto dst = MakeImageLike(host, *src);
  src->Put(buffer);
  ShiftTask task(*src, *dst);
  host.PerformAreaTask(task, area);
  // Reads the result into the array that held the source. Were nothing copied, the old pixels
  // would fail the comparison.
  dst->Get(buffer);
  EXPECT_TRUE(pixels == expected);
}

}  // namespace
