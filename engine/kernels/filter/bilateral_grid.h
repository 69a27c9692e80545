#pragma once

#include "kernels/slot.h"

/// A node for each square cell of pixels, with a plane of value sums and one of weight sums for each intensity bin.
template <typename T>
struct BilateralGrid {
  StackView<T> fValues;
  StackView<T> fWeights;
  /// The base-2 logarithm of a cell's side.
  uint32_t fCellBits = 0;
  /// At least 2.
  uint32_t fBins = 0;
};

// Guide samples outside 0..1 fall into the end bins.
namespace portable {

/// Adds the whole cells of the area to the grid. The pixels of cell (r, c) reach the nodes (r - 1, c - 1) to (r, c), so
/// the grid needs a node above and to the left of its first.
void BilateralGridSplat32(PlaneView<const float> src, AreaSize size, const BilateralGrid<float>& grid);

/// Reads value over weight at each guide sample. The area starts `rowOffset` and `colOffset` pixels from node (0, 0),
/// and the pixels of cell (r, c) read the nodes (r, c) to (r + 1, c + 1). Where the weight is 0 the guide is kept.
void BilateralGridSlice32(PlaneView<const float> guide, PlaneView<float> dst, AreaSize size, uint32_t rowOffset,
                          uint32_t colOffset, const BilateralGrid<const float>& grid);

}  // namespace portable

struct BilateralGridKernels {
  KERNEL_SLOT(119, BilateralGridSplat32);
  KERNEL_SLOT(120, BilateralGridSlice32);
};

extern const BilateralGridKernels& gBilateralGridKernels;
