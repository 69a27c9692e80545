#include <benchmark/benchmark.h>

#include "foundation/host/engine_host.h"
#include "render/context/render.h"
#include "render/pipe/image_stages.h"
#include "support/byte_picture.h"
#include "support/renders.h"

namespace {

/// From a tap on a 24-megapixel picture to a screenful: the search, the heal and the render. The argument is the
/// radius, in thousandths of the longer side.
void HealToScreen(benchmark::State& state, HealMethod method) {
  static const auto negative = test::MakeTestNegative(test::MakeLargePhotograph());
  zv_host host;
  zv_params params = test::SettingsFor(*negative);
  params.fView.SetRenderKind(RenderKind::kScreen);
  const dng_rect screen(0, 0, 1000, 1500);
  const auto result = host.Make_dng_image(screen, 3, PixelType::kUint8);
  zv_stage_put_image sink(*result);

  const double radius = static_cast<double>(state.range(0)) / 1000;
  dng_point_real64 place(0.4, 0.3);
  for (auto _ : state) {
    place.h += 1e-5;  // Another spot, which is in no cache.
    params.fAdjust.fRetouch.Reset();
    params.fAdjust.fRetouch.AddArea({place, radius, SpotType::kHeal, method});
    negative->AdjustParamsWithRetouch(host, params);
    negative->PrepareForRender(host, params);
    RenderToStage(host, sink, *negative, params, screen.Size(), screen);
  }
}

BENCHMARK_CAPTURE(HealToScreen, gaussian, HealMethod::kGaussian)
    ->Arg(5)
    ->Arg(30)
    ->Arg(150)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(HealToScreen, poisson, HealMethod::kPoisson)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
