/*
 * Times the render pipe, resizing and pyramids on one photograph of noise, 3000 by 4000 pixels in
 * three 16-bit planes. Measure supplies the source, the host and its thread count, and runs the
 * given work once per iteration. ToBytes wraps a stage under test between one that reads the
 * source and one that writes 8-bit samples; the other benchmarks call the image routines directly.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "foundation/color/color_space.h"
#include "foundation/host/engine_host.h"
#include "render/pipe/image_stages.h"
#include "render/pyramid/box_pyramid.h"
#include "render/pyramid/pyramid.h"
#include "render/resample/affine.h"
#include "render/resample/resize.h"
#include "render/stages/color_space.h"
#include "support/stages.h"

namespace {

const dng_image& Photograph() {
  static const auto image = test::ImageOf({0, 0, 3000, 4000}, 3, PixelType::kUint16, test::Noise);
  return *image;
}

/// Times `work` on the number of threads that is the benchmark's argument, counting the photograph's pixels.
template <typename Work>
void Measure(benchmark::State& state, Work work) {
  // Fetched ahead of the loop, so the noise is never generated inside the timed part.
  const dng_image& source = Photograph();
  zv_host host;
  host.SetThreadCount(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) work(host, source);
  // Counts the 12 million source pixels whatever the size of the result, so the rates of all these
  // benchmarks can be compared.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.Bounds().PixelCount()));
}

void ToBytes(benchmark::State& state, BufferType type, const test::Appender& append) {
  // Made once, so its allocation is not timed. Resize and Halve do make their result in each
  // iteration and count it.
  const auto result = zv_host().Make_dng_image(Photograph().Bounds(), 3, PixelType::kUint8);
  Measure(state, [&](dng_host& host, const dng_image& source) {
    // Data passes through the stages in the order they are appended, so the source comes first and
    // the sink last. The pipe is new in each iteration, which puts its set-up in the time.
    zv_pipe pipe("Benchmark");
    AppendStage_GetImage(pipe, source);
    append(pipe);
    AppendStage_PutImage(pipe, *result);
    pipe.PrepareAndRun(host, result->Bounds(), type);
  });
}

void AppendNothing(zv_pipe&) {}

void AppendToSRGB(zv_pipe& pipe) {
  AppendStage_ConvertColorSpace(pipe, dng_space_ProPhoto_Linear::Get(), dng_space_sRGB::Get());
}

void AppendRotation(zv_pipe& pipe) {
  // An angle of 0.1 radians, about 5.7 degrees: c is near 0.995 and s near 0.0998. The third
  // column takes the origin to (-200, 150).
  const double c = std::cos(0.1);
  const double s = std::sin(0.1);
  AppendStage_Affine(pipe, dng_matrix_3by3(c, s, -200, -s, c, 150, 0, 0, 1), Photograph().Bounds(), 3);
}

void Resize(benchmark::State& state, BoxReduction box) {
  Measure(state, [=](dng_host& host, const dng_image& source) {
    // A quarter of each side, so 16 source pixels stand behind each one of the result. The
    // temporary image lives until ResampleImage returns.
    ResampleImage(host, source, *host.Make_dng_image({0, 0, 750, 1000}, 3, PixelType::kUint16), box);
  });
}

void Halve(benchmark::State& state) {
  Measure(state, [](dng_host& host, const dng_image& source) {
    const auto half = host.Make_dng_image({0, 0, 1500, 2000}, 3, PixelType::kUint16);
    BuildPyramidLevel(host, source, *half, {2, 2}, half->Bounds(), {.fEncodedBlack = 0.0});
  });
}

void GaussianPyramid(benchmark::State& state) {
  Measure(state, [](dng_host& host, const dng_image& source) { zv_gaussian_pyramid().Build(host, source); });
}

void OnOneAndEightThreads(benchmark::internal::Benchmark* benchmark) {
  // Real time is what shows the gain from more threads. The processor time of the whole process
  // stands beside it and shows what the threads cost together.
  benchmark->Arg(1)->Arg(8)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
}

// With no stage between, the two copies give the cost of reading, converting to bytes and writing,
// the base for the other ToBytes figures.
BENCHMARK_CAPTURE(ToBytes, Copy16, BufferType::k16, AppendNothing)->Apply(OnOneAndEightThreads);
BENCHMARK_CAPTURE(ToBytes, Copy32, BufferType::k32, AppendNothing)->Apply(OnOneAndEightThreads);
BENCHMARK_CAPTURE(ToBytes, SRGB16, BufferType::k16, AppendToSRGB)->Apply(OnOneAndEightThreads);
BENCHMARK_CAPTURE(ToBytes, SRGB32, BufferType::k32, AppendToSRGB)->Apply(OnOneAndEightThreads);
BENCHMARK_CAPTURE(ToBytes, Rotate16, BufferType::k16, AppendRotation)->Apply(OnOneAndEightThreads);
BENCHMARK_CAPTURE(ToBytes, Rotate32, BufferType::k32, AppendRotation)->Apply(OnOneAndEightThreads);
BENCHMARK_CAPTURE(Resize, Filtered, BoxReduction::kNever)->Apply(OnOneAndEightThreads);
BENCHMARK_CAPTURE(Resize, BoxFirst, BoxReduction::kAllowed)->Apply(OnOneAndEightThreads);
BENCHMARK(Halve)->Apply(OnOneAndEightThreads);
BENCHMARK(GaussianPyramid)->Apply(OnOneAndEightThreads);

}  // namespace
