#pragma once

#include <array>
#include <cstring>

#include "foundation/math/table_1d.h"
#include "kernels/curve_view.h"
#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

namespace KERNEL_NAMESPACE {

/// A place on an axis of a table, between the nodes `fIndex` and `fIndex` + 1.
struct TableCell {
  int32_t fIndex;
  float fFraction;
};

/// Linear interpolation in a table, safe for any argument.
class Curve {
 public:
  Curve() = default;
  explicit Curve(CurveView view) : fSamples(view.fSamples), fIntervals(static_cast<float>(view.fIntervals)) {}
  explicit Curve(const dng_1d_table& table) : Curve(CurveView{table.Table(), table.Count()}) {}
  explicit Curve(const dng_1d_table* table) : Curve(table ? Curve(*table) : Curve()) {}

  explicit operator bool() const { return fSamples != nullptr; }

  /// The domain is 0..1.
  float operator()(float argument) const { return AtPosition(argument * fIntervals); }

  /// The domain is 0..6.
  float AtHue(float hue) const { return AtPosition(hue * (fIntervals * (1.0f / 6))); }

  /// The curve of each sample of a run, which may be written in place. The fetches have a loop to themselves, where
  /// they stay scalar: a vector loop that gathers entries one at a time is slower than the plain one.
  void MapRun(const float* samples, float* results, Index count) const {
    MapScaled(samples, results, count, fIntervals);
  }

  /// `AtHue` of each hue of a run, the same way.
  void MapHueRun(const float* hues, float* results, Index count) const {
    MapScaled(hues, results, count, fIntervals * (1.0f / 6));
  }

  // The three steps of `MapRun`, for a kernel that gives each a loop of its own among its other work.

  /// The entries between which the curve of an argument lies, and how far from the first.
  TableCell Locate(float argument) const { return LocateScaled(argument, fIntervals); }
  /// The entries at `index` and after it, which only a loop of plain fetches should ask for.
  std::array<float, 2> Entries(int32_t index) const {
    std::array<float, 2> pair;
    std::memcpy(&pair, fSamples + index, sizeof pair);
    return pair;
  }
  static float Between(const std::array<float, 2>& entries, float fraction) {
    return Lerp(entries[0], entries[1], fraction);
  }

 private:
  TableCell LocateScaled(float argument, float scale) const {
    const float inside = Clamp(argument * scale, 0.0f, fIntervals);
    const auto index = static_cast<int32_t>(inside);
    return {index, inside - static_cast<float>(index)};
  }

  void MapScaled(const float* arguments, float* results, Index count, float scale) const {
    Run<int32_t> indices;
    Run<float> fractions;
    Run<std::array<float, 2>> pairs;
    ForEachColumn(count, [&](Index x) {
      const auto [index, fraction] = LocateScaled(arguments[x], scale);
      indices[x] = index;
      fractions[x] = fraction;
    });
    for (Index x = 0; x < count; ++x) pairs[x] = Entries(indices[x]);
    ForEachColumn(count, [&](Index x) { results[x] = Between(pairs[x], fractions[x]); });
  }

  float AtPosition(float position) const {
    const float inside = Clamp(position, 0.0f, fIntervals);
    const auto index = static_cast<int32_t>(inside);
    return Lerp(fSamples[index], fSamples[index + 1], inside - static_cast<float>(index));
  }

  const float* fSamples = nullptr;
  float fIntervals = 0;
};

/// Takes each plane of a run through its own curve.
inline void ApplyCurves(PlaneSet<float, 3> run, Index count, const std::array<Curve, 3>& curves) {
  for (size_t k = 0; k < 3; ++k) curves[k].MapRun(run.fData[k], run.fData[k], count);
}

/// Any position, NaN included, lands within the nodes 0 to `cells`; the last node is reached with fraction 1.
inline TableCell LocateCell(float position, float cells) {
  const float inside = Clamp(position, 0.0f, cells);
  const auto index = static_cast<int32_t>(Min(inside, Max(cells - 1, 0.0f)));
  return {index, inside - static_cast<float>(index)};
}

/// The cell of the nodes 0 to `cells` that holds the position, or the edge cell nearest to it, whose fraction then lies
/// below 0 or above 1: positions beyond the nodes continue the edge cells. NaN stands for the first node.
inline TableCell ContinueCell(float position, float cells) {
  const auto index = static_cast<int32_t>(Clamp(position, 0.0f, Max(cells - 1, 0.0f)));
  const float fraction = position - static_cast<float>(index);
  return {index, fraction == fraction ? fraction : 0.0f};
}

}  // namespace KERNEL_NAMESPACE
