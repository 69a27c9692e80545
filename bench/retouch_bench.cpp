// Retouching a 24-megapixel picture. Every ratio is to the time libjpeg-turbo needs to decode that picture.

#include <algorithm>
#include <memory>

#include "compare.h"
#include "foundation/host/engine_host.h"
#include "render/context/render.h"
#include "render/pipe/image_stages.h"
#include "stages/eyes/red_eye_search.h"
#include "support/byte_picture.h"
#include "support/files.h"
#include "support/images.h"
#include "support/renders.h"

namespace {

/// A picture, the negative made of it, and its JPEG for the peer.
struct Subject {
  explicit Subject(test::BytePicture picture)
      : negative(test::MakeTestNegative(picture)), jpeg(test::JudgeEncodeJPEG(picture)), decoded(std::move(picture)) {}

  void Compare(benchmark::State& state, auto&& work) {
    CompareWithPeer(state, work, [this] { test::JudgeDecodeJPEGInto(jpeg, decoded); });
  }

  std::unique_ptr<zv_negative> negative;
  test::Bytes jpeg;
  test::BytePicture decoded;
};

Subject& Landscape() {
  static Subject subject(test::MakeLargePhotograph());
  return subject;
}

/// The flash portrait enlarged to 24 megapixels with the grain of a camera of that size, or without samples a scene.
Subject& Portrait() {
  static Subject subject = [] {
    if (!test::HasSamples()) return Subject(test::MakeScene(4243, 5657));
    const test::BytePicture small =
        test::JudgeDecodeJPEG(test::ReadFile(test::Sample("photos/redeye-couple.jpg"))).value();
    test::BytePicture large(4243, 5657, 3);
    const double sx = double(small.width - 1) / (large.width - 1), sy = double(small.height - 1) / (large.height - 1);
    for (uint32_t y = 0; y < large.height; ++y) {
      const double v = y * sy;
      const auto y0 = uint32_t(v), y1 = std::min(y0 + 1, small.height - 1);
      for (uint32_t x = 0; x < large.width; ++x) {
        const double u = x * sx;
        const auto x0 = uint32_t(u), x1 = std::min(x0 + 1, small.width - 1);
        for (uint32_t k = 0; k < 3; ++k) {
          const double top = small.At(x0, y0, k) + (u - x0) * (small.At(x1, y0, k) - small.At(x0, y0, k));
          const double bottom = small.At(x0, y1, k) + (u - x0) * (small.At(x1, y1, k) - small.At(x0, y1, k));
          const double grain = 8 * (test::Noise(int32_t(y), int32_t(x), k) - 0.5);
          large.At(x, y, k) = uint8_t(std::clamp(top + (v - y0) * (bottom - top) + grain + 0.5, 0.0, 255.0));
        }
      }
    }
    return Subject(std::move(large));
  }();
  return subject;
}

/// From a tap to a screenful: the search for a source, the heal and the render. The argument is the radius, in
/// thousandths of the longer side.
void HealToScreen(benchmark::State& state, HealMethod method) {
  Subject& subject = Landscape();
  zv_host host;
  zv_params params = test::SettingsFor(*subject.negative);
  params.fView.SetRenderKind(RenderKind::kScreen);
  const dng_rect screen(0, 0, 1000, 1500);
  const auto result = host.Make_dng_image(screen, 3, PixelType::kUint8);
  zv_stage_put_image sink(*result);

  const double radius = static_cast<double>(state.range(0)) / 1000;
  dng_point_real64 place(0.4, 0.3);
  subject.Compare(state, [&] {
    place.h += 1e-5;  // Another spot, which is in no cache.
    params.fAdjust.fRetouch.Reset();
    params.fAdjust.fRetouch.AddArea({place, radius, SpotType::kHeal, method});
    subject.negative->AdjustParamsWithRetouch(host, params);
    subject.negative->PrepareForRender(host, params);
    RenderToStage(host, sink, *subject.negative, params, screen.Size(), screen);
  });
}

BENCHMARK_CAPTURE(HealToScreen, gaussian, HealMethod::kGaussian)
    ->Arg(5)
    ->Arg(30)
    ->Arg(150)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(HealToScreen, poisson, HealMethod::kPoisson)->Arg(30)->Unit(benchmark::kMillisecond)->UseManualTime();

/// The automatic search for red eyes, with a closer look at each small one.
void FindRedEyesInPortrait(benchmark::State& state) {
  Subject& subject = Portrait();
  const zv_params params = test::SettingsFor(*subject.negative);
  subject.Compare(state, [&] {
    zv_host host;
    std::vector<zv_redeye_spot> found;
    FindRedEyes(host, *subject.negative, params, found);
    benchmark::DoNotOptimize(found);
  });
}

BENCHMARK(FindRedEyesInPortrait)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
