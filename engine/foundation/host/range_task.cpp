/*
 * Splits an integer range among threads by way of the host's area runner. Run asks for an area of
 * one tile a thread, Start cuts the range for the thread count that the runner passes, and Process
 * looks up its run in fBounds by thread index. RunRangeParallel wraps a plain function in such a
 * task.
 */
#include "foundation/host/range_task.h"

#include <algorithm>

#include "foundation/host/host.h"

namespace {

/// The task's area is only a device: a row of square tiles that the runner hands out one to a thread.
constexpr int32_t kTileSide = 16;

class zv_range_parallel_func_task final : public zv_range_parallel_task {
 public:
  zv_range_parallel_func_task(dng_host& host, const zv_range_options& range, std::string_view name,
                              const zv_range_function& function)
      : zv_range_parallel_task(host, range.begin, range.end, name), fRange(range), fFunction(function) {}

 private:
  uint32_t ThreadCount() const override {
    return fRange.threadCount != 0 ? fRange.threadCount : zv_range_parallel_task::ThreadCount();
  }
  int32_t MinGrain() const override { return std::max(1, fRange.minGrain); }
  void ProcessRange(uint32_t threadIndex, int32_t begin, int32_t end, dng_abort_sniffer* sniffer) override {
    fFunction(threadIndex, begin, end, sniffer);
  }

  zv_range_options fRange;
  const zv_range_function& fFunction;
};

}  // namespace

zv_range_parallel_task::zv_range_parallel_task(dng_host& host, int32_t begin, int32_t end, std::string_view name)
    : dng_area_task(name), fHost(host), fBegin(begin), fEnd(std::max(begin, end)) {
  fMinTaskArea = kTileSide * kTileSide;
  fUnitCell = fMaxTileSize = {kTileSide, kTileSide};
}

uint32_t zv_range_parallel_task::ThreadCount() const { return fHost.PerformAreaTaskThreads(); }

void zv_range_parallel_task::Run() {
  // At least 1, so that the area is not empty; a count above the host's is cut to it.
  const uint32_t threads = std::max(1u, std::min({fHost.PerformAreaTaskThreads(), ThreadCount(), MaxThreads()}));
  fHost.PerformAreaTask(*this, dng_rect::OfSize(kTileSide, kTileSide * threads));
}

void zv_range_parallel_task::Start(uint32_t threadCount, dng_point tileSize, dng_memory_allocator& allocator,
                                   dng_abort_sniffer* sniffer) {
  // In 64 bits, since the two ends may lie further apart than an int32_t can hold.
  const int64_t length = int64_t{fEnd} - fBegin;
  // Rounded up, and no less than the grain: 10 items from 0 on 4 threads give the bounds 0, 3, 6,
  // 9, 10, and with a grain of 6 they give 0, 6, 10, 10, 10.
  const int64_t step = std::max<int64_t>(MinGrain(), (length + threadCount - 1) / threadCount);
  fBounds.resize(threadCount + 1);
  for (uint32_t i = 0; i <= threadCount; ++i) fBounds[i] = static_cast<int32_t>(fBegin + std::min(i * step, length));
  StartRange(threadCount, tileSize, allocator, sniffer);
}

// The tile is ignored, so each thread index must get exactly one: a second would repeat the run,
// and a missing one would leave it undone.
void zv_range_parallel_task::Process(uint32_t threadIndex, const dng_rect&, dng_abort_sniffer* sniffer) {
  ProcessRange(threadIndex, fBounds[threadIndex], fBounds[threadIndex + 1], sniffer);
}

void RunRangeParallel(dng_host& host, const zv_range_options& range, std::string_view name,
                      const zv_range_function& function) {
  zv_range_parallel_func_task(host, range, name, function).Run();
}
