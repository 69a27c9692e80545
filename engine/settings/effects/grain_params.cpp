/*
 * Turns the grain sliders into the radii and softening strength for rendering, and hands out
 * seeds. The constructor first scales the sliders to 0..1, then derives the rest from them and the
 * picture's diagonal.
 */
#include "settings/effects/grain_params.h"

#include <atomic>
#include <chrono>
#include <cmath>

#include "foundation/core/scalar.h"
#include "settings/adjust/adjust_params.h"

namespace {

uint32_t SeedFromClock() {
  dng_md5_printer printer;
  printer.ProcessValues(std::chrono::steady_clock::now().time_since_epoch().count());
  return printer.Result().Collapse32();
}

double Slider(const zv_adjust_params& adjust, Setting id) { return Clamp01(adjust[id] / 100.0); }

double Softening(double size, double diagonal) {
  if (size <= 0.25) return 0;
  constexpr double kBase = 0.7;
  const double growth = diagonal / 750 - kBase;
  const double medium = growth * 0.5 + kBase;
  return size <= 0.5 ? medium * (size - 0.25) * 4 : Lerp(medium, growth + kBase, (size - 0.5) * 2);
}

}  // namespace

uint32_t NextGrainSeed() {
  static std::atomic<uint32_t> counter = SeedFromClock();
  const uint32_t seed = ++counter;
  // The counter wraps to 0 after its largest value, and this steps past it.
  return seed != 0 ? seed : ++counter;
}

zv_grain_params::zv_grain_params(const zv_adjust_params& adjust, dng_point originalSize, GrainKind kind,
                                 const zv_grain_level& level)
    : fKind(kind),
      fLevel(level),
      fSeed(adjust.fGrainSeed),
      fAmount(Slider(adjust, Setting::kGrainAmount)),
      fSize(Slider(adjust, Setting::kGrainSize)),
      fFrequency(Slider(adjust, Setting::kGrainFrequency)) {
  const double diagonal = std::hypot(originalSize.v, originalSize.h);
  fRadius1 = Lerp(0.3, diagonal * 0.0005, fSize);
  fRadius2 = fRadius1 + 0.6;
  fRadius3 = fRadius1 + 0.1;
  fStrength = Softening(fSize, diagonal) * fAmount * (kind == GrainKind::kOverlay ? level.fPixelScale : 1);
}
