/*
 * Smooths an image while keeping its edges, by averaging over position and intensity in a coarse
 * grid. Splatting spreads a pixel's value and weight over eight nodes, four in each of two
 * neighbouring bins; slicing interpolates both sums at a guide pixel and divides them. Both passes
 * share the helpers that pick bins and weigh nodes, so these must change together. Splatting only
 * adds, so the sums must be cleared beforehand.
 */
#include "kernels/filter/bilateral_grid.h"

#include "kernels/support/curve.h"
#include "kernels/support/float4.h"
#include "kernels/support/level.h"
#include "kernels/support/loops.h"

namespace KERNEL_NAMESPACE {
namespace {

/// The scale falls just short of the last bin, so that white still lies between two.
TableCell LocateBin(float value, uint32_t bins) {
  const auto count = static_cast<float>(bins);
  // With 8 bins, white scales to just under 7 and gives bin 6 with a fraction near 1, so bin + 1
  // is still a plane of the grid.
  return LocateCell(value * (count - 1.000001f), count - 1);
}

/// The bilinear weights of the four nodes around a pixel, in reading order.
Float4 SpatialWeights(Index y, Index x, uint32_t cellBits) {
  const Index side = Index{1} << cellBits;
  const float unit = 1.0f / static_cast<float>(side);
  const float down = static_cast<float>(y & (side - 1)) * unit;
  const float across = static_cast<float>(x & (side - 1)) * unit;
  // The four sum to 1: in cells of 4 pixels, row 1 and column 2 give 0.375, 0.375, 0.125 and
  // 0.125.
  return Float4{1 - down, 1 - down, down, down} * Float4{1 - across, across, 1 - across, across};
}

Float4 LoadNodes(PlaneView<const float> nodes) { return Float4{nodes(0, 0), nodes(0, 1), nodes(1, 0), nodes(1, 1)}; }

void AddToNodes(PlaneView<float> nodes, Float4 amounts) {
  const Float4 sums = LoadNodes(nodes) + amounts;
  Unrolled<4>([=](Index k) { nodes(k / 2, k % 2) = sums[k]; });
}

}  // namespace

void BilateralGridSplat32(PlaneView<const float> src, AreaSize size, const BilateralGrid<float>& grid) {
  const auto [values, weights, bits, bins] = grid;
  // Drops a partial cell: 10 rows in cells of 4 leave 8.
  const Index rows = size.fRows >> bits << bits;
  const Index cols = size.fCols >> bits << bits;
  for (Index y = 0; y < rows; ++y) {
    for (Index x = 0; x < cols; ++x) {
      const float value = src(y, x);
      const auto [bin, fraction] = LocateBin(value, bins);
      const Float4 spatial = SpatialWeights(y, x, bits);
      for (const int32_t k : {0, 1}) {
        const Float4 shares = spatial * (k ? fraction : 1 - fraction);
        AddToNodes(values[bin + k].At((y >> bits) - 1, (x >> bits) - 1), shares * value);
        AddToNodes(weights[bin + k].At((y >> bits) - 1, (x >> bits) - 1), shares);
      }
    }
  }
}

void BilateralGridSlice32(PlaneView<const float> guide, PlaneView<float> dst, AreaSize size, uint32_t rowOffset,
                          uint32_t colOffset, const BilateralGrid<const float>& grid) {
  ForEachPixel(size, [=](Index y, Index x) {
    const Index row = y + rowOffset;
    const Index col = x + colOffset;
    const TableCell bin = LocateBin(guide(y, x), grid.fBins);
    const Float4 spatial = SpatialWeights(row, col, grid.fCellBits);
    const auto interpolate = [&](StackView<const float> sums) {
      const auto nodes = sums.At(row >> grid.fCellBits, col >> grid.fCellBits, bin.fIndex);
      return SumOfLanes(spatial * (LoadNodes(nodes[0]) * (1 - bin.fFraction) + LoadNodes(nodes[1]) * bin.fFraction));
    };
    const float weight = interpolate(grid.fWeights);
    // Both sums use the same weights, so their quotient is a weighted mean.
    dst(y, x) = weight != 0 ? interpolate(grid.fValues) / weight : guide(y, x);
  });
}

}  // namespace KERNEL_NAMESPACE
