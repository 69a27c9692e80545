/*
 * Times the steps that turn raw sensor samples into a picture, on a noise mosaic of 4000 by 6000.
 * Stage 1 is the raw image, stage 2 is built from it by linearizing and stage 3 by the demosaic,
 * so the demosaic benchmarks build stage 2 before their clock starts. TimeStep pauses the
 * library's clock while it prepares a negative. The X-Trans benchmark keeps its own clock instead,
 * because each of its rounds runs two sensors and reports the time of one.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "foundation/color/color_space.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "kernels/kernel_setup.h"
#include "negative/negative.h"
#include "negative/profiles/camera_profile.h"

namespace {

constexpr dng_rect kSensor(0, 0, 4000, 6000);

/// A plain negative interpolates with the general routines, the engine's own with those of its sensor.
enum class Mosaic { kPlainBayer, kBayer, kXTrans };

std::unique_ptr<dng_negative> MakeRawNegative(dng_host& host, Mosaic mosaic = Mosaic::kPlainBayer) {
  // The noise is made once and shared by all negatives. The generator keeps its default seed, so
  // each run of the program sees the same samples, from 0 to 16383.
  static std::vector<uint16_t> samples = [] {
    std::vector<uint16_t> noise(kSensor.PixelCount());
    std::minstd_rand random;
    for (uint16_t& sample : noise) sample = random() % 16384;
    return noise;
  }();
  auto image = host.Make_dng_image(kSensor, 1, PixelType::kUint16);
  image->Put({kSensor, 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar, samples.data()});

  // The static Make gives the plain negative, while the host's factory gives the engine's own, so
  // the choice here decides which demosaic gets timed.
  auto negative = mosaic == Mosaic::kPlainBayer ? dng_negative::Make(host) : host.Make_dng_negative();
  negative->SetStage1Image(std::move(image));
  if (mosaic != Mosaic::kPlainBayer) {
    // The engine's demosaics balance by the colours that a profile gives.
    auto profile = std::make_unique<dng_camera_profile>();
    profile->SetName("Embedded");
    profile->SetColorMatrix1(dng_space_ProPhoto::Get().MatrixFromPCS());
    negative->SetColorChannels(3);
    negative->AddProfile(std::move(profile));
  }
  if (mosaic == Mosaic::kXTrans) {
    negative->SetFujiMosaic6x6(0);
  } else {
    negative->SetBayerMosaic(1);
  }
  // About one sample in 32 lies below this black level, as 512 of the 16384 possible values do.
  negative->SetBlackLevel(512);
  negative->SetWhiteLevel(16383);
  negative->SetDefaultCropSize(kSensor.W(), kSensor.H());
  return negative;
}

/// Times `step` on a fresh negative that `prepare` has seen.
void TimeStep(benchmark::State& state, auto prepare, auto step) {
  zv_host host;
  // Declared outside the loop so that the assignment below destroys the previous negative while
  // the clock is paused.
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
    // Replaces the single level of 512 by four that differ from it by at most 2, so the range of
    // the data hardly changes and the pattern makes the difference.
    if (state.range(0)) negative.SetQuadBlacks(511, 512, 513, 514);
  };
  TimeStep(state, prepare, [](dng_host& host, dng_negative& negative) { negative.BuildStage2Image(host); });
}

/// The argument is the preferred size.
void GenericDemosaic24MP(benchmark::State& state) {
  const auto prepare = [&](dng_host& host, dng_negative& negative) {
    host.SetPreferredSize(static_cast<uint32_t>(state.range(0)));
    // Stage 3 needs this image. Building it here keeps linearizing out of the demosaic's time.
    negative.BuildStage2Image(host);
  };
  TimeStep(state, prepare, [](dng_host& host, dng_negative& negative) { negative.BuildStage3Image(host); });
}

/// The full-size demosaic of an X-Trans sensor, and its time over that of a Bayer one.
void XTransDemosaic24MP(benchmark::State& state) {
  SetupKernelSuite(true);
  zv_host host;
  host.SetPreferredSize(0);
  const auto secondsFor = [&](Mosaic mosaic) {
    const std::unique_ptr<dng_negative> negative = MakeRawNegative(host, mosaic);
    negative->BuildStage2Image(host);
    const auto start = std::chrono::steady_clock::now();
    negative->BuildStage3Image(host);
    // The duration is worked out before the negative is destroyed, so freeing its images is not
    // counted.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // Longer than any real run, so the first round replaces both. The ratio then compares the
  // fastest runs: 0.6 s over 0.4 s gives 1.5.
  double xtransBest = 1e9;
  double bayerBest = 1e9;
  for (auto _ : state) {
    const double seconds = secondsFor(Mosaic::kXTrans);
    state.SetIterationTime(seconds);
    xtransBest = std::min(xtransBest, seconds);
    // The Bayer run is not handed to the state, so it affects the ratio but not the reported time.
    bayerBest = std::min(bayerBest, secondsFor(Mosaic::kBayer));
  }
  state.counters["ratio"] = xtransBest / bayerBest;
}

void RawDigest24MP(benchmark::State& state) {
  TimeStep(
      state, [](dng_host&, dng_negative&) {},
      [](dng_host& host, dng_negative& negative) { negative.FindNewRawImageDigest(host); });
}

BENCHMARK(Linearize24MP)->Arg(0)->Arg(1)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
// 0 asks for full size; 3000 and 1500 are a half and a quarter of the sensor's 6000 columns.
BENCHMARK(GenericDemosaic24MP)
    ->Arg(0)
    ->Arg(3000)
    ->Arg(1500)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(XTransDemosaic24MP)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RawDigest24MP)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
