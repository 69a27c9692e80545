#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "compare.h"
#include "foundation/host/area_task.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/image.h"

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

}  // namespace
