#include <benchmark/benchmark.h>

#include <cmath>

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

/// A finished picture with its default settings, at full size. The arguments are megapixels and threads.
void DefaultRender(benchmark::State& state) {
  const auto negative = MakeNegative(state.range(0), false);
  zv_host host;
  host.SetThreadCount(static_cast<uint32_t>(state.range(1)));
  const zv_params params = test::SettingsFor(*negative);
  const dng_rect bounds = negative->LevelBounds(0);
  const auto result = host.Make_dng_image(bounds, 3, PixelType::kUint8);
  zv_stage_put_image sink(*result);
  const auto render = [&] { RenderToStage(host, sink, *negative, params, bounds.Size(), bounds); };
  render();
  for (auto _ : state) render();
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bounds.PixelCount()));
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

BENCHMARK(DefaultRender)->Args({24, 1})->ArgsProduct({{1, 6, 24, 100}, {8}})->Apply(InMilliseconds);
BENCHMARK_CAPTURE(Slider, Exposure, MoveExposure, false, false)->Arg(1)->Arg(8)->Apply(InMilliseconds);
BENCHMARK_CAPTURE(Slider, Contrast, MoveContrast, false, false)->Arg(8)->Apply(InMilliseconds);
BENCHMARK_CAPTURE(Slider, RawTemperature, MoveTemperature, true, false)->Arg(1)->Arg(8)->Apply(InMilliseconds);
BENCHMARK_CAPTURE(Slider, ExposureSetUp, MoveExposure, false, true)->Arg(8)->Apply(InMilliseconds);
BENCHMARK_CAPTURE(Slider, RawTemperatureSetUp, MoveTemperature, true, true)->Arg(8)->Apply(InMilliseconds);

}  // namespace
