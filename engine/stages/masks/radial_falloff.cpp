/*
 * Provides the falloff curves of radial masks as tables, one per whole feather step.
 * CircularGradientTable samples a RadialFalloff into the feather's slot under that slot's once
 * flag, so threads that ask for different feathers do not wait for each other.
 */
#include "stages/masks/radial_falloff.h"

#include <array>
#include <cmath>
#include <mutex>
#include <optional>

#include "foundation/math/table_1d.h"
#include "stages/effects/vignette_falloff.h"

namespace {

constexpr int32_t kMaxFeather = 100;

/// The first half of the feather widens the edge of a vignette; the second blends that with a curve that has no edge.
class RadialFalloff final : public dng_1d_function {
 public:
  // A feather of 0.25 gives a vignette feather of 0.4 and no softness; 0.75 gives the full 0.8 and
  // a softness of 0.5.
  explicit RadialFalloff(double feather)
      : fVignette(
            {.fAmount = -1, .fFeather = 0.8 * Clamp01(2 * feather), .fBlendPowerCurve = true, .fFineFeather = true}),
        fSoftness(Clamp01(2 * feather - 1)) {}

  double Evaluate(double x) const override {
    // Rescales the vignette to 1 at the centre and 0 at the rim. The soft curve has the same ends,
    // so every blend keeps them.
    const double edged = (fVignette.Evaluate(x) - fRim) / (fCentre - fRim);
    const double soft = Square(1 - std::pow(x, 0.625));
    return Lerp(edged, soft, fSoftness);
  }

 private:
  zv_post_crop_vignette_function fVignette;
  // Both ends are evaluated from fVignette, which must stay declared before them.
  double fCentre = fVignette.Evaluate(0);
  double fRim = fVignette.Evaluate(1);
  double fSoftness;
};

struct zv_circular_gradient_table {
  std::once_flag fBuilt;
  std::optional<dng_1d_table> fTable;
};

}  // namespace

const dng_1d_table& CircularGradientTable(int32_t feather) {
  static std::array<zv_circular_gradient_table, kMaxFeather + 1> tables;
  feather = Clamp(feather, 0, kMaxFeather);
  zv_circular_gradient_table& entry = tables[feather];
  std::call_once(entry.fBuilt, [&] {
    entry.fTable.emplace(RadialFalloff(feather / double{kMaxFeather}), dng_1d_table::kMinTableSize);
  });
  return *entry.fTable;
}
