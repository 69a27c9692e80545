#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <string>
#include <string_view>

#include "compare.h"
#include "foundation/host/engine_host.h"
#include "render/context/render.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/options.h"
#include "support/byte_picture.h"
#include "support/renders.h"

namespace {

/// The large photograph, repeated or cut to so many megapixels.
std::unique_ptr<zv_negative> MakeNegative(int64_t megapixels, bool raw) {
  SetPipeOptions({.fBaseTileSide = 256});  // As in the editor.
  static const test::BytePicture photograph = test::MakeLargePhotograph();
  const auto color = [](int32_t row, int32_t col) {
    const auto linear = [&](uint32_t channel) {
      const float encoded = photograph.At(col % photograph.width, row % photograph.height, channel) / 255.0f;
      return encoded * encoded;
    };
    return std::array{linear(0), linear(1), linear(2)};
  };
  const auto rows = static_cast<int32_t>(std::sqrt(static_cast<double>(megapixels) * 1e6 / 1.5));
  return test::MakeTestNegative({rows, rows * 3 / 2}, color, {.fSceneReferred = raw});
}

/// A finished picture of so many megapixels with its default settings, rendered at full size on so many threads.
class DefaultRender {
 public:
  DefaultRender(int64_t megapixels, uint32_t threads)
      : fNegative(MakeNegative(megapixels, false)),
        fParams(test::SettingsFor(*fNegative)),
        fBounds(fNegative->LevelBounds(0)),
        fResult(fHost.Make_dng_image(fBounds, 3, PixelType::kUint8)),
        fSink(*fResult) {
    fHost.SetThreadCount(threads);
  }

  void Run() { RenderToStage(fHost, fSink, *fNegative, fParams, fBounds.Size(), fBounds); }
  uint64_t Pixels() const { return fBounds.PixelCount(); }
  /// Of the 8-bit picture.
  uint64_t OutputBytes() const { return Pixels() * 3; }

 private:
  zv_host fHost;
  std::unique_ptr<zv_negative> fNegative;
  zv_params fParams;
  dng_rect fBounds;
  std::unique_ptr<dng_image> fResult;
  zv_stage_put_image fSink;
};

/// A line of the process's status in bytes, such as "VmHWM", its peak resident memory.
double StatusBytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field) && line[field.size()] == ':') return 1024 * std::stod(line.substr(field.size() + 1));
  }
  return 0;
}

/// Lets the peak start again from what is resident now.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

/// Eight threads over one, on 24 megapixels: at most 0.2 is the aim.
void DefaultRenderOnEightThreads(benchmark::State& state) {
  DefaultRender eight(24, 8);
  DefaultRender one(24, 1);
  eight.Run();
  one.Run();
  CompareWithPeer(state, [&] { eight.Run(); }, [&] { one.Run(); });
}

/// The time per pixel at the argument's megapixels over that at one megapixel, on eight threads: near 1 is the aim.
/// Beside it, the memory that the first render adds at its peak, over the size of its output: about 1 at most, since
/// the stages hold tiles and not whole pictures.
void DefaultRenderTimePerPixel(benchmark::State& state) {
  DefaultRender large(state.range(0), 8);
  DefaultRender small(1, 8);
  ResetPeakMemory();
  const double resident = StatusBytes("VmRSS");
  large.Run();
  const double added = StatusBytes("VmHWM") - resident;
  small.Run();
  CompareWithPeer(state, [&] { large.Run(); }, [&] { small.Run(); });
  state.counters["ratio"] = state.counters["ratio"] * static_cast<double>(small.Pixels()) / large.Pixels();
  state.counters["added_memory"] = added / static_cast<double>(large.OutputBytes());
}

using Move = void (*)(zv_params& params, int32_t step);

void MoveExposure(zv_params& params, int32_t step) { params[Setting::kExposure2012] = 3 * step; }
void MoveContrast(zv_params& params, int32_t step) { params[Setting::kContrast2012] = step; }
void MoveTemperature(zv_params& params, int32_t step) { params.fAdjust.SetCustomTempTint({.fTemperature = step}); }

/// A screenful of a 24-megapixel picture after each move of a slider. With an area of one pixel, it times the set-up.
void Slider(benchmark::State& state, Move move, bool raw, bool setUpOnly) {
  const auto negative = MakeNegative(24, raw);
  zv_host host;
  host.SetThreadCount(static_cast<uint32_t>(state.range(0)));
  zv_params params = test::SettingsFor(*negative, {{Setting::kBlacks2012, -10}, {Setting::kSaturation, 10}});
  params.fView.SetRenderKind(RenderKind::kScreen);
  const dng_rect screen(0, 0, 1000, 1500);
  const auto result = host.Make_dng_image(screen, 3, PixelType::kUint8);
  zv_stage_put_image sink(*result);
  const auto render = [&] {
    negative->PrepareForRender(host, params);
    RenderToStage(host, sink, *negative, params, screen.Size(), setUpOnly ? dng_rect(0, 0, 1, 1) : screen);
  };
  render();
  int32_t step = 0;
  for (auto _ : state) {
    move(params, step++ % 101 - 50);
    render();
  }
}

void InMilliseconds(benchmark::internal::Benchmark* benchmark) {
  benchmark->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(DefaultRenderOnEightThreads)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(DefaultRenderTimePerPixel)
    ->Arg(6)
    ->Arg(24)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Slider, Exposure, MoveExposure, false, false)->Arg(1)->Arg(8)->Apply(InMilliseconds);
BENCHMARK_CAPTURE(Slider, Contrast, MoveContrast, false, false)->Arg(8)->Apply(InMilliseconds);
BENCHMARK_CAPTURE(Slider, RawTemperature, MoveTemperature, true, false)->Arg(1)->Arg(8)->Apply(InMilliseconds);
BENCHMARK_CAPTURE(Slider, ExposureSetUp, MoveExposure, false, true)->Arg(8)->Apply(InMilliseconds);
BENCHMARK_CAPTURE(Slider, RawTemperatureSetUp, MoveTemperature, true, true)->Arg(8)->Apply(InMilliseconds);

}  // namespace
