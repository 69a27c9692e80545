/*
 * Computes the XYZ of device values from a device model. Shares from 0 to 1 pass through an
 * optional interpolated table, the channel functions, a matrix, the output functions and a second
 * matrix, in that order. Both kinds of table find their neighbouring entries with the same helper,
 * and a model whose shape fails the checks raises a bad parameter.
 */
#include "color/profiles/display_model.h"

#include <algorithm>

#include "color/core/result.h"
#include "foundation/core/scalar.h"

namespace {

void RequireModel(bool condition) { HuxRequire(condition, HuxResult::kBadParameter); }

double Spread(double share, HuxValueRange range) { return Lerp(range.fLow, range.fHigh, share); }

struct Cell {
  uint32_t index;
  double weight;
};

// The index stops at points - 2 so that index + 1 is an entry too. With 5 points over 0..1, an x
// of 1 has position 4 and gives index 3 with weight 1. Needs at least two points and a range that
// is not empty.
Cell Locate(double x, HuxValueRange range, uint32_t points) {
  const double position = Clamp01((x - range.fLow) / (range.fHigh - range.fLow)) * (points - 1);
  const uint32_t index = std::min(static_cast<uint32_t>(position), points - 2);
  return {index, position - index};
}

/// Results are within 0..1.
HuxTriple LookUp(const HuxDisplayModel& model, const std::array<double, 4>& device) {
  const auto& axes = model.fAxes;
  RequireModel(axes.size() == 3 || axes.size() == 4);
  std::vector<Cell> cells;
  size_t bytes = 3;
  for (const HuxDisplayModel::Axis& axis : axes) {
    // Dividing the size, instead of multiplying the count, keeps the test free of overflow.
    RequireModel(axis.fPoints >= 2 && axis.fRange.fLow < axis.fRange.fHigh &&
                 bytes <= model.fTable.size() / axis.fPoints);
    bytes *= axis.fPoints;
    cells.push_back(
        Locate(axis.fInput.Evaluate(Spread(device[cells.size()], axis.fInput.fRange)), axis.fRange, axis.fPoints));
  }

  HuxTriple sum{};
  for (uint32_t corner = 0; corner < 1u << axes.size(); ++corner) {
    size_t node = 0;
    double weight = 1;
    for (size_t i = 0; i < axes.size(); ++i) {
      const bool isHigh = corner >> i & 1;
      // The last axis varies fastest.
      node = node * axes[i].fPoints + cells[i].index + isHigh;
      weight *= isHigh ? cells[i].weight : 1 - cells[i].weight;
    }
    for (size_t c = 0; c < 3; ++c) sum[c] += weight * model.fTable[3 * node + c] / UINT8_MAX;
  }
  return sum;
}

}  // namespace

double HuxFunction1D::Evaluate(double x) const {
  if (!fTable) return Clamp(x, fRange.fLow, fRange.fHigh);
  // An empty range would make Locate divide by zero.
  if (fRange.fLow >= fRange.fHigh) return fTable->front();
  const auto [index, weight] = Locate(x, fRange, fTable->size());
  return Lerp((*fTable)[index], (*fTable)[index + 1], weight);
}

HuxTriple HuxDisplayModel::Evaluate(const std::array<double, 4>& device) const {
  RequireModel(fChannels == 1 || fChannels == 3);
  const HuxTriple shares = fAxes.empty() ? HuxTriple{device[0], device[1], device[2]} : LookUp(*this, device);
  HuxTriple values{};
  // With one channel, the other two values stay 0.
  for (size_t c = 0; c < fChannels; ++c)
    values[c] = fChannelFunctions[c].Evaluate(Spread(shares[c], fChannelFunctions[c].fRange));
  values = ApplyMatrix34(fFirstMatrix, values);
  for (size_t c = 0; c < 3; ++c) values[c] = fOutputFunctions[c].Evaluate(values[c]);
  values = ApplyMatrix34(fToXYZ, values);
  for (double& component : values) component = std::max(component, 0.0);
  return values;
}
