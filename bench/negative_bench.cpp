#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "negative/negative.h"

namespace {

constexpr dng_rect kSensor(0, 0, 4000, 6000);

std::unique_ptr<dng_negative> MakeRawNegative(dng_host& host) {
  static std::vector<uint16_t> samples = [] {
    std::vector<uint16_t> noise(kSensor.PixelCount());
    std::minstd_rand random;
    for (uint16_t& sample : noise) sample = random() % 16384;
    return noise;
  }();
  auto image = host.Make_dng_image(kSensor, 1, PixelType::kUint16);
  image->Put({kSensor, 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar, samples.data()});

  auto negative = dng_negative::Make(host);
  negative->SetStage1Image(std::move(image));
  negative->SetBayerMosaic(1);
  negative->SetBlackLevel(512);
  negative->SetWhiteLevel(16383);
  negative->SetDefaultCropSize(kSensor.W(), kSensor.H());
  return negative;
}

/// Times `step` on a fresh negative that `prepare` has seen.
void TimeStep(benchmark::State& state, auto prepare, auto step) {
  zv_host host;
  std::unique_ptr<dng_negative> negative;
  for (auto _ : state) {
    state.PauseTiming();
    negative = MakeRawNegative(host);
    prepare(host, *negative);
    state.ResumeTiming();
    step(host, *negative);
  }
}

/// The argument tells whether black has a pattern.
void Linearize24MP(benchmark::State& state) {
  const auto prepare = [&](dng_host&, dng_negative& negative) {
    if (state.range(0)) negative.SetQuadBlacks(511, 512, 513, 514);
  };
  TimeStep(state, prepare, [](dng_host& host, dng_negative& negative) { negative.BuildStage2Image(host); });
}

/// The argument is the preferred size.
void GenericDemosaic24MP(benchmark::State& state) {
  const auto prepare = [&](dng_host& host, dng_negative& negative) {
    host.SetPreferredSize(static_cast<uint32_t>(state.range(0)));
    negative.BuildStage2Image(host);
  };
  TimeStep(state, prepare, [](dng_host& host, dng_negative& negative) { negative.BuildStage3Image(host); });
}

void RawDigest24MP(benchmark::State& state) {
  TimeStep(
      state, [](dng_host&, dng_negative&) {},
      [](dng_host& host, dng_negative& negative) { negative.FindNewRawImageDigest(host); });
}

BENCHMARK(Linearize24MP)->Arg(0)->Arg(1)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(GenericDemosaic24MP)
    ->Arg(0)
    ->Arg(3000)
    ->Arg(1500)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RawDigest24MP)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
