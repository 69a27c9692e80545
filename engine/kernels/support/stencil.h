#pragma once

#include "kernels/support/level.h"
#include "kernels/support/loops.h"

// Sums around the first sample of a view, or of anything else that is read as (row, column).
namespace KERNEL_NAMESPACE {

template <typename View>
auto SumOfDiagonals(const View& s) {
  return s(-1, -1) + s(-1, 1) + s(1, -1) + s(1, 1);
}

/// The four samples at a distance along the row and the column.
template <typename View>
auto SumOfCross(const View& s, Index distance = 1) {
  return s(0, -distance) + s(0, distance) + s(-distance, 0) + s(distance, 0);
}

/// A window of rows as seen from one of its columns.
template <typename T, size_t kRows>
auto Around(const RowWindow<T, kRows>& rows, Index x) {
  return [=](Index row, Index col) { return rows(row, x + col); };
}

}  // namespace KERNEL_NAMESPACE
