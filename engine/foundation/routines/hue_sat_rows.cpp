// ApplyHueSatTable, in three passes over a short run of pixels: the two colour conversions are free of branches and
// vectorise, and only the table look-up in between goes pixel by pixel.

#include <algorithm>
#include <cstring>

#include "foundation/color/hue_sat_map.h"
#include "foundation/core/scalar.h"
#include "foundation/math/table_1d.h"
#include "foundation/routines/color_rows.h"

namespace {

constexpr size_t kRun = 64;

struct HSVRun {
  size_t length;
  float hue[kRun];  ///< In sextants.
  float sat[kRun];
  float val[kRun];
};

void FromRGB(const float* red, const float* green, const float* blue, HSVRun& __restrict run) {
  for (size_t i = 0; i < run.length; ++i) {
    const float r = red[i], g = green[i], b = blue[i];
    const float high = std::max(std::max(r, g), b);
    const float chroma = high - std::min(std::min(r, g), b);
    const float lean = (r == high ? g - b : g == high ? b - r : r - g) / chroma;
    const float hue = lean + (r == high ? (lean < 0 ? 6.0F : 0.0F) : g == high ? 2.0F : 4.0F);
    run.hue[i] = chroma > 0 ? hue : 0;
    run.sat[i] = chroma > 0 ? chroma / high : 0;
    run.val[i] = high;
  }
}

/// Into 0..6, however many turns a file's hue shift asks for.
float WrappedHue(float hue) {
  constexpr float kManyTurns = 60'000;
  hue = Clamp(hue, -kManyTurns, kManyTurns);
  hue -= 6 * static_cast<float>(static_cast<int32_t>(hue / 6));
  hue += hue < 0 ? 6.0F : 0.0F;
  return hue < 6 ? hue : 0;
}

void ToRGB(const HSVRun& run, float* __restrict red, float* __restrict green, float* __restrict blue) {
  for (size_t i = 0; i < run.length; ++i) {
    const float hue = WrappedHue(run.hue[i]), sat = Clamp01(run.sat[i]), val = run.val[i];
    // How far each channel has fallen from the value: not at all within a sextant of its own hue, fully beyond two.
    red[i] = (1 - sat * Clamp01(std::min(hue - 1, 5 - hue))) * val;
    green[i] = (1 - sat * Clamp01(std::max(1 - hue, hue - 3))) * val;
    blue[i] = (1 - sat * Clamp01(std::max(3 - hue, hue - 5))) * val;
  }
}

void ApplyCurve(const dng_1d_table& table, HSVRun& run) {
  for (size_t i = 0; i < run.length; ++i) run.val[i] = table.Interpolate(run.val[i]);
}

/// The three numbers of an entry, and a spare that makes it one vector register.
using Delta = float __attribute__((vector_size(4 * sizeof(float))));

Delta Mix(Delta a, Delta b, float fraction) { return a * (1 - fraction) + b * fraction; }

/// Between an entry and the next. The spare comes from the entry after, or from the padding of the map's block.
Delta AlongSaturation(const dng_hue_sat_map::HSBModify* entry, float fraction) {
  Delta a, b;
  std::memcpy(&a, entry, sizeof a);
  std::memcpy(&b, entry + 1, sizeof b);
  return Mix(a, b, fraction);
}

/// Where a run of positions falls between the entries of one axis.
struct AxisRun {
  int32_t index[kRun];
  float fraction[kRun];

  AxisRun(const float* values, size_t length, float scale, int32_t lastIndex) {
    for (size_t i = 0; i < length; ++i) {
      const float position = values[i] * scale;
      index[i] = std::min(TableIndex(position, lastIndex), lastIndex);
      fraction[i] = position - static_cast<float>(index[i]);
    }
  }
};

void ApplyMap(const dng_hue_sat_map& map, HSVRun& run) {
  const int32_t hues = map.HueDivisions(), sats = map.SatDivisions(), vals = map.ValDivisions();
  const AxisRun hue(run.hue, run.length, hues > 1 ? hues * (1.0F / 6) : 0, hues - 1);
  const AxisRun sat(run.sat, run.length, sats - 1, sats - 2);
  const AxisRun val(run.val, run.length, vals - 1, std::max(vals - 2, 0));

  const auto* deltas = map.Deltas().data();
  for (size_t i = 0; i < run.length; ++i) {
    const int32_t toNextHue = hue.index[i] == hues - 1 ? -hue.index[i] * sats : sats;
    const auto inLayer = [&](int32_t layer) {
      const auto* entry = deltas + (layer * hues + hue.index[i]) * sats + sat.index[i];
      return Mix(AlongSaturation(entry, sat.fraction[i]), AlongSaturation(entry + toNextHue, sat.fraction[i]),
                 hue.fraction[i]);
    };
    const Delta delta = vals == 1 ? inLayer(0) : Mix(inLayer(val.index[i]), inLayer(val.index[i] + 1), val.fraction[i]);
    run.hue[i] += delta[0] * (1.0F / 60);
    run.sat[i] *= delta[1];
    run.val[i] = Clamp01(run.val[i] * delta[2]);
  }
}

}  // namespace

void reference::ApplyHueSatTable(SourceRows<3> src, RGBRows dst, uint32_t count, const dng_hue_sat_map& map,
                                 const dng_1d_table* encodeTable, const dng_1d_table* decodeTable) {
  const bool encoded = map.ValDivisions() > 1 && encodeTable && decodeTable;
  HSVRun run;
  for (size_t first = 0; first < count; first += kRun) {
    run.length = std::min(kRun, count - first);
    FromRGB(src[0] + first, src[1] + first, src[2] + first, run);
    if (encoded) ApplyCurve(*encodeTable, run);
    ApplyMap(map, run);
    if (encoded) ApplyCurve(*decodeTable, run);
    ToRGB(run, dst[0] + first, dst[1] + first, dst[2] + first);
  }
}
