/*
 * Turns the eight values of a colour mixer into points on the hue circle, and weights at such
 * points back into settings. MixerHuePoints and SixToEightHuePoints build the points,
 * SampleHueCurve interpolates them into a table, and ApplyBandWeights rounds them into sliders.
 */
#include "settings/adjust/hue_bands.h"

#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "settings/adjust/adjust_params.h"

namespace {

// Must start at 0 and rise strictly: SampleHueCurve only walks forward and divides by the gap
// between neighbours.
constexpr std::array<double, kHueBandCount> kBandHues = {0, 30, 55, 95, 160, 230, 275, 330};

}  // namespace

bool zv_hue_points::AnyNonZero() const {
  return std::ranges::any_of(*this, [](const zv_hue_point& point) { return point.fValue != 0; });
}

zv_hue_points MixerHuePoints(std::span<const int32_t, kHueBandCount> values, double divisor) {
  zv_hue_points points;
  for (size_t band = 0; band < kHueBandCount; ++band) points[band] = {kBandHues[band], values[band] / divisor};
  return points;
}

zv_hue_points MixerHuePoints(const zv_adjust_params& adjust, Setting first, double divisor) {
  std::array<int32_t, kHueBandCount> values;
  // `first + band` needs the eight settings of a mixer to be consecutive in the enumeration.
  for (size_t band = 0; band < kHueBandCount; ++band) values[band] = adjust.ValueOrNeutral(first + band);
  return MixerHuePoints(values, divisor);
}

zv_hue_points SixToEightHuePoints(const std::array<double, 6>& values) {
  zv_hue_points points;
  for (size_t band = 0; band < kHueBandCount; ++band) {
    // The six values lie 60 degrees apart. Hue 30 gives 0.5, halfway between red and yellow; hue
    // 330 gives 5.5, halfway between magenta and red, which the modulo reaches.
    const double position = kBandHues[band] / 60;
    const auto sector = static_cast<size_t>(position);
    const double fraction = position - static_cast<double>(sector);
    points[band] = {kBandHues[band], Lerp(values[sector], values[(sector + 1) % values.size()], fraction)};
  }
  return points;
}

void SampleHueCurve(const zv_hue_points& points, std::span<float> table, uint32_t pad) {
  // Leaves at least one sampled entry, so `count` is not zero below.
  Require(pad < table.size());
  const size_t count = table.size() - pad;
  size_t band = 0;
  for (size_t i = 0; i < count; ++i) {
    const double hue = static_cast<double>(i) / static_cast<double>(count) * 360;
    while (band + 1 < kHueBandCount && hue >= points[band + 1].fHue) ++band;
    const zv_hue_point from = points[band];
    // Past the last point the curve closes on the first, one turn later: hue 345 lies halfway from
    // 330 to 360.
    const zv_hue_point to =
        band + 1 < kHueBandCount ? points[band + 1] : zv_hue_point{points[0].fHue + 360, points[0].fValue};
    table[i] = static_cast<float>(Lerp(from.fValue, to.fValue, (hue - from.fHue) / (to.fHue - from.fHue)));
  }
  for (size_t i = count; i < table.size(); ++i) table[i] = table[i - count];
}

void ApplyBandWeights(const zv_hue_points& weights, zv_adjust_params& adjust, Setting first, double scale) {
  for (size_t band = 0; band < kHueBandCount; ++band) {
    adjust[first + band] =
        Clamp(RoundTo<int32_t>(scale * weights[band].fValue), SettingMinimum(first), SettingMaximum(first));
  }
}
