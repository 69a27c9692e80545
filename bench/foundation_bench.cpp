/*
 * Times single building blocks on made-up data, with no peer beside them: a digest, a stream, a
 * colour table, a tone table and a resampler. Each function prepares its input before the loop, so
 * that the loop holds little but the work under test. Where a benchmark takes an argument, it
 * chooses the size of a table, a way of threading or a type of pixel.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "foundation/color/hue_sat_map.h"
#include "foundation/core/fingerprint.h"
#include "foundation/host/host.h"
#include "foundation/image/simple_image.h"
#include "foundation/math/function_1d.h"
#include "foundation/math/table_1d.h"
#include "foundation/resample/resample.h"
#include "foundation/resample/weights.h"
#include "foundation/routines/reference_kernels.h"
#include "foundation/streams/stream.h"

namespace {

void MD5(benchmark::State& state) {
  const std::vector<uint8_t> bytes(1 << 20, 7);
  for (auto _ : state) benchmark::DoNotOptimize(FingerprintOf(bytes));
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(MD5);

void StreamBigEndianShorts(benchmark::State& state) {
  const std::vector<uint8_t> bytes(1 << 20, 7);
  for (auto _ : state) {
    // A stream reads onward from where it stands, so each pass needs a new one to begin at the
    // first of the 524,288 shorts.
    dng_stream stream(bytes);
    stream.SetBigEndian();
    for (size_t i = 0; i < bytes.size() / 2; ++i) benchmark::DoNotOptimize(stream.Get_uint16());
  }
  state.SetItemsProcessed(state.iterations() * bytes.size() / 2);
}
BENCHMARK(StreamBigEndianShorts);

void HueSatTable(benchmark::State& state) {
  constexpr uint32_t kPixels = 4096;
  dng_hue_sat_map map;
  // The argument is the last division: 36 * 8 * 1 = 288 entries, or 36 * 8 * 16 = 4608.
  map.SetDivisions(36, 8, state.range(0));
  // A fixed seed gives both table sizes the same colours.
  std::mt19937 random(1);
  std::vector<float> src(3 * kPixels), dst(3 * kPixels);
  for (float& sample : src) sample = std::uniform_real_distribution<float>()(random);
  for (auto _ : state) {
    // The planes lie one after another in each vector, beginning at samples 0, 4096 and 8192.
    gReferenceKernels.ApplyHueSatTable({&src[0], &src[kPixels], &src[2 * kPixels]},
                                       {&dst[0], &dst[kPixels], &dst[2 * kPixels]}, kPixels, map, nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(HueSatTable)->ArgName("values")->Arg(1)->Arg(16);

/// A tone table's 65536 levels from its 4097 samples, as a screen pass waits for them after a move of a curve; the
/// argument is 1 for the levels shared out among the engine's threads.
void ExpandTable16(benchmark::State& state) {
  class Wavy final : public dng_1d_function {
   public:
    // The slope, 1 + 8 cos(40x), changes sign, so the curve rises and falls many times. It also
    // leaves the range from 0 to 1: it is about 1.15 at x = 1.
    double Evaluate(double x) const override { return x + 0.2 * std::sin(40 * x); }
  } wavy;
  const dng_1d_table table(wavy);
  std::vector<uint16_t> levels(65536);
  for (auto _ : state) {
    state.range(0) != 0 ? table.Expand16OnThreads(levels) : table.Expand16(levels);
    benchmark::DoNotOptimize(levels.data());
  }
}
// Real time, because the processor time of the calling thread would miss what the others do.
BENCHMARK(ExpandTable16)->ArgName("threads")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

void ResampleOnOneThread(benchmark::State& state) {
  const auto type = static_cast<PixelType>(state.range(0));
  // Both sides shrink to 0.35 of their length, 2000 to 700 and 3000 to 1050.
  dng_simple_image src(dng_rect::OfSize(2000, 3000), 3, type), dst(dng_rect::OfSize(700, 1050), 3, type);
  src.SetConstant(0, src.Bounds());
  dng_host host;
  for (auto _ : state) ResampleImageByTask(host, src, dst, src.Bounds(), dst.Bounds(), dng_resample_bicubic::Get());
  // Counts the pixels of the source, 6 million a pass, and not those produced.
  state.SetItemsProcessed(state.iterations() * src.Bounds().PixelCount());
}
BENCHMARK(ResampleOnOneThread)
    ->ArgName("type")
    ->Arg(int(PixelType::kUint16))
    ->Arg(int(PixelType::kFloat))
    ->Unit(benchmark::kMillisecond);

}  // namespace
