#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "compare.h"
#include "foundation/host/area_task.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/image.h"
#include "foundation/threads/thread_pool.h"

namespace {

struct EmptyTask : dng_area_task {
  void Process(uint32_t, const dng_rect&, dng_abort_sniffer*) override {}
};

struct ComputeTask : dng_area_task {
  void Process(uint32_t, const dng_rect& tile, dng_abort_sniffer*) override {
    double sum = 0;
    for (int32_t row = tile.t; row < tile.b; ++row) {
      for (int32_t col = tile.l; col < tile.r; ++col) sum += std::sin(row * 0.01 + col);
    }
    benchmark::DoNotOptimize(sum);
  }
};

/// The argument is the number of threads.
template <typename Task>
void AreaTask(benchmark::State& state) {
  const dng_rect area(0, 0, 2000, 3000);
  zv_host host;
  host.SetThreadCount(state.range(0));
  Task task;
  for (auto _ : state) host.PerformAreaTask(task, area);
  state.SetItemsProcessed(state.iterations() * area.PixelCount());
}
BENCHMARK(AreaTask<EmptyTask>)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

/// The ratio is the time on the argument's number of threads over the time on one.
void ComputeTaskSpeedUp(benchmark::State& state) {
  const dng_rect area(0, 0, 2000, 3000);
  zv_host shared;
  shared.SetThreadCount(state.range(0));
  zv_host alone;
  alone.SetThreadCount(1);
  ComputeTask task;
  CompareWithPeer(state, [&] { shared.PerformAreaTask(task, area); }, [&] { alone.PerformAreaTask(task, area); });
}
BENCHMARK(ComputeTaskSpeedUp)->Arg(8)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

/// The life of a working image of 24 megapixels: made, written, read and destroyed.
void TiledImageWriteAndRead(benchmark::State& state) {
  const dng_rect area(0, 0, 4000, 6000);
  const dng_rect cell(0, 0, 250, 250);
  zv_host host;
  host.SetThreadCount(state.range(0));
  std::vector<uint16_t> ramp(3 * 256 * cell.H());
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint16_t>(i);
  std::vector buffers(state.range(0), ramp);
  const auto bufferFor = [&](const dng_rect& tile, uint32_t thread) {
    return dng_pixel_buffer(tile, 0, 3, PixelType::kUint16, PlanarConfiguration::kRowInterleavedPadded,
                            buffers[thread].data());
  };
  for (auto _ : state) {
    const auto image = MakeImage(host, area, 3, PixelType::kUint16);
    ParallelForTiles(host, area, cell,
                     [&](const dng_rect& tile, uint32_t thread) { image->Put(bufferFor(tile, thread)); });
    ParallelForTiles(host, area, cell, [&](const dng_rect& tile, uint32_t thread) {
      dng_pixel_buffer buffer = bufferFor(tile, thread);
      image->Get(buffer);
    });
  }
  state.SetItemsProcessed(state.iterations() * area.PixelCount());
}
BENCHMARK(TiledImageWriteAndRead)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

/// From a call to sleeping helpers to the moment the last of them begins its copy of a job: how long waking them
/// takes. The first argument is the number of copies, each held until all have begun so that each has a thread of its
/// own; with the second, the helpers are asked to stay awake first, as a request for the screen does, and the job
/// follows at once.
void WakeSleepingHelpers(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const auto copies = static_cast<uint32_t>(state.range(0));
  const bool ahead = state.range(1) != 0;
  zv_thread_pool& pool = zv_thread_pool::ForHelpers();
  std::atomic<uint32_t> begun = 0;
  std::atomic<uint32_t> ended = 0;
  std::atomic<Clock::rep> lastBegun = 0;
  std::vector<double> times;
  const auto job = [&] {
    const Clock::rep now = Clock::now().time_since_epoch().count();
    for (Clock::rep last = lastBegun; now > last && !lastBegun.compare_exchange_weak(last, now);) {
    }
    ++begun;
    while (begun.load() < copies) std::this_thread::yield();
    ++ended;
  };
  for (auto _ : state) {
    // Long enough for every helper to have fallen asleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    begun = 0;
    ended = 0;
    lastBegun = 0;
    const Clock::time_point called = Clock::now();
    if (ahead) pool.StayAwakeUntil(called + std::chrono::milliseconds(1));
    pool.Post(job, copies);
    while (ended.load() < copies) std::this_thread::yield();
    const auto woken = Clock::duration(lastBegun.load()) - called.time_since_epoch();
    times.push_back(std::chrono::duration<double>(woken).count());
    state.SetIterationTime(times.back());
  }
  // A single late thread on a busy machine weighs heavily in the mean.
  std::ranges::nth_element(times, times.begin() + times.size() / 2);
  state.counters["median_us"] = times[times.size() / 2] * 1e6;
}
BENCHMARK(WakeSleepingHelpers)
    ->ArgNames({"copies", "ahead"})
    ->ArgsProduct({{1, 3, 7, 14}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
