#include "negative/sensor/bilinear_pattern.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "negative/sensor/mosaic_info.h"

namespace {

using Tap = dng_cfa_bilinear_kernel::Tap;

/// Layouts that are staggered both ways are worked out on a grid twice as fine as their output.
bool NeedsFineGrid(const dng_mosaic_info& info) { return info.fCFALayout >= kCFALayoutStaggeredE; }

/// The colour of the sensor site at a grid position, or -1 between sites.
int32_t ColorAt(const dng_mosaic_info& info, int32_t row, int32_t col) {
  constexpr int32_t kNoSite = -1;
  const CFAPattern& pattern = info.fCFAPattern;
  const uint32_t layout = info.fCFALayout;
  const bool sameParity = (row + col) % 2 == 0;
  switch (layout) {
    case kCFALayoutRectangular: return pattern[row][col];
    case kCFALayoutStaggeredA: return sameParity ? pattern[row / 2][col] : kNoSite;
    case kCFALayoutStaggeredB: return sameParity ? kNoSite : pattern[row / 2][col];
    case kCFALayoutStaggeredC: return sameParity ? pattern[row][col / 2] : kNoSite;
    case kCFALayoutStaggeredD: return sameParity ? kNoSite : pattern[row][col / 2];
    default: break;  // The layouts of four positions follow.
  }

  // Of every four positions, the first has a site, and so has either the second or the last.
  const int32_t oddRow = layout <= kCFALayoutStaggeredF ? 1 : 3;
  const int32_t oddCol = layout == kCFALayoutStaggeredE || layout == kCFALayoutStaggeredG ? 1 : 3;
  if ((row % 4 != 0 && row % 4 != oddRow) || (col % 4 != 0 && col % 4 != oddCol)) return kNoSite;
  const auto site = [](int32_t position) { return position / 4 * 2 + std::min(position % 4, 1); };
  return pattern[site(row)][site(col)];
}

/// Where one colour is measured. The map repeats in all directions.
class ColorMap {
 public:
  ColorMap(const dng_mosaic_info& info, uint8_t color, dng_point size) : fSize(size) {
    for (int32_t row = 0; row < size.v; ++row) {
      for (int32_t col = 0; col < size.h; ++col) fCells.push_back(ColorAt(info, row, col) == color);
    }
    RequireFormat(std::ranges::count(fCells, true) > 0, "A colour is missing from the mosaic");
  }

  bool Has(dng_point p) const { return fCells[FloorModulo(p.v, fSize.v) * fSize.h + FloorModulo(p.h, fSize.h)]; }

  /// Whether it is anywhere on the row, or column, through a position.
  bool HasOnLine(dng_point p, dng_point direction) const {
    for (int32_t i = 0; i < std::max(fSize.v, fSize.h); ++i, p = p + direction) {
      if (Has(p)) return true;
    }
    return false;
  }

 private:
  dng_point fSize;
  std::vector<bool> fCells;
};

constexpr dng_point kN(-1, 0), kS(1, 0), kW(0, -1), kE(0, 1), kNW(-1, -1), kNE(-1, 1), kSW(1, -1), kSE(1, 1);

/// The kernels of direct neighbours, best first. Unused taps have no weight.
constexpr Tap kNeighbourKernels[][4] = {
    {{{0, 0}, 1}},
    {{kN, 0.25}, {kW, 0.25}, {kE, 0.25}, {kS, 0.25}},
    {{kN, 0.5}, {kS, 0.5}},
    {{kW, 0.5}, {kE, 0.5}},
    {{kN, 0.5}, {kSW, 0.25}, {kSE, 0.25}},
    {{kS, 0.5}, {kNW, 0.25}, {kNE, 0.25}},
    {{kW, 0.5}, {kNE, 0.25}, {kSE, 0.25}},
    {{kE, 0.5}, {kNW, 0.25}, {kSW, 0.25}},
    {{kNW, 0.25}, {kNE, 0.25}, {kSW, 0.25}, {kSE, 0.25}},
    {{kNW, 0.5}, {kSE, 0.5}},
    {{kNE, 0.5}, {kSW, 0.5}},
};

/// The nearest positions that pass the test, backwards and forwards along a direction, with the weights of a linear
/// interpolation between them.
std::array<Tap, 2> Bracket(dng_point from, dng_point direction, auto test) {
  const auto at = [&](int32_t steps) { return from + dng_point(direction.v * steps, direction.h * steps); };
  int32_t before = 0;
  int32_t after = 0;
  while (!test(at(before))) --before;
  while (!test(at(after))) ++after;
  if (before == after) return {{{from, 1}, {from, 0}}};
  const auto span = static_cast<float>(after - before);
  return {{{at(before), static_cast<float>(after) / span}, {at(after), static_cast<float>(-before) / span}}};
}

dng_cfa_bilinear_kernel FindKernel(const ColorMap& map, dng_point position) {
  dng_cfa_bilinear_kernel kernel;
  const auto isUsable = [&](const Tap& tap) { return tap.fWeight == 0 || map.Has(position + tap.fDelta); };
  for (const auto& taps : kNeighbourKernels) {
    if (!std::ranges::all_of(taps, isUsable)) continue;
    for (const Tap& tap : taps) kernel.Add(tap.fDelta, tap.fWeight);
    return kernel;
  }

  // The mean of two bilinear estimates: between the nearest rows with the colour, and between the nearest columns.
  for (const auto& directions : {std::pair(kS, kE), std::pair(kE, kS)}) {
    const dng_point across = directions.first;
    const dng_point along = directions.second;
    for (const Tap& line : Bracket(position, across, [&](dng_point p) { return map.HasOnLine(p, along); })) {
      for (const Tap& site : Bracket(line.fDelta, along, [&](dng_point p) { return map.Has(p); })) {
        kernel.Add(site.fDelta - position, site.fWeight * line.fWeight / 2);
      }
    }
  }
  return kernel;
}

/// From a distance on the fine grid to one between sensor sites.
int32_t FoldDelta(int32_t delta, int32_t from) {
  const int32_t to = from + delta;
  return (((to & 3) == 0 ? to : (to & ~3) + 2) - from) >> 1;
}

dng_cfa_bilinear_kernel FindFoldedKernel(const ColorMap& map, dng_point phase) {
  const dng_point position = phase + phase;
  dng_cfa_bilinear_kernel kernel = FindKernel(map, position);
  for (Tap& tap : kernel.fTaps) tap.fDelta = {FoldDelta(tap.fDelta.v, position.v), FoldDelta(tap.fDelta.h, position.h)};
  return kernel;
}

}  // namespace

void dng_cfa_bilinear_kernel::Add(dng_point delta, float weight) {
  if (weight <= 0) return;
  if (const auto same = std::ranges::find(fTaps, delta, &Tap::fDelta); same != fTaps.end()) {
    same->fWeight += weight;
  } else {
    fTaps.push_back({delta, weight});
  }
}

void dng_cfa_bilinear_kernel::Finalize(dng_point scale, dng_point phase, int32_t rowStep) {
  for (Tap& tap : fTaps) {
    if (scale.v == 2) tap.fDelta.v = (tap.fDelta.v + phase.v % 2) >> 1;
    if (scale.h == 2) tap.fDelta.h = (tap.fDelta.h + phase.h % 2) >> 1;
  }
  std::ranges::stable_sort(fTaps, {}, [](const Tap& tap) { return std::pair(tap.fDelta.v, tap.fDelta.h); });

  for (const Tap& tap : fTaps) {
    fOffsets.push_back(tap.fDelta.v * rowStep + tap.fDelta.h);
    fWeights16.push_back(RoundTo<uint16_t>(tap.fWeight * kWeightOne));
  }
  *std::ranges::max_element(fWeights16) += kWeightOne - std::accumulate(fWeights16.begin(), fWeights16.end(), 0);
  for (const uint16_t weight : fWeights16) fWeights32.push_back(static_cast<float>(weight) / kWeightOne);
}

dng_cfa_bilinear_pattern dng_cfa_bilinear_pattern::Calculate(const dng_mosaic_info& info, uint32_t plane,
                                                             int32_t rowStep) {
  Require(info.fCFALayout >= kCFALayoutRectangular && info.fCFALayout <= kCFALayoutStaggeredH, "Unknown CFA layout");
  const dng_point scale = info.FullScale();
  const dng_point size(info.fCFAPatternSize.v * scale.v, info.fCFAPatternSize.h * scale.h);
  const ColorMap map(info, info.fCFAPlaneColor.at(plane), NeedsFineGrid(info) ? size + size : size);

  dng_cfa_bilinear_pattern pattern = {.fSize = size};
  for (int32_t row = 0; row < size.v; ++row) {
    for (int32_t col = 0; col < size.h; ++col) {
      pattern.fKernels.push_back(NeedsFineGrid(info) ? FindFoldedKernel(map, {row, col}) : FindKernel(map, {row, col}));
      pattern.fKernels.back().Finalize(scale, {row, col}, rowStep);
    }
  }
  return pattern;
}
