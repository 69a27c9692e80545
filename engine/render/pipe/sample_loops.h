#pragma once

// Loops for stages whose work on a pixel is a line or two. They vectorise as long as the function has no calls and
// captures its constants by value.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "foundation/image/plane_view.h"

/// Replaces every sample x by `map(x)`.
template <typename T, typename Map>
void MapSamples(PlaneView<T> plane, AreaSize size, Map map) {
  for (uint32_t row = 0; row < size.fRows; ++row) {
    T* __restrict samples = plane.Row(row);
    for (size_t col = 0; col < size.fCols; ++col) samples[col] = static_cast<T>(map(samples[col]));
  }
}

template <typename T, typename Map>
void MapSamples(StackView<T> stack, AreaSize size, uint32_t planes, Map map) {
  for (uint32_t plane = 0; plane < planes; ++plane) MapSamples(stack[plane], size, map);
}

/// Calls `visit` with a reference to each pixel's sample in each of the planes, which must be distinct:
/// `ForEachPixel(size, [](float& x, float weight) { x *= weight; }, image[0], mask[0])`.
template <typename Visit, typename... T>
void ForEachPixel(AreaSize size, Visit visit, PlaneView<T>... planes) {
  for (uint32_t row = 0; row < size.fRows; ++row) {
#ifndef __clang__
#pragma GCC ivdep
#endif
    for (size_t col = 0; col < size.fCols; ++col) visit(planes.Row(row)[col]...);
  }
}

/// The same for the first planes of a stack: `MapPixels<3>(rgb, size, [](float& r, float& g, float& b) { ... })`.
template <size_t kPlanes, typename T, typename Visit>
void MapPixels(StackView<T> stack, AreaSize size, Visit visit) {
  [&]<size_t... kPlane>(std::index_sequence<kPlane...>) {
    ForEachPixel(size, visit, stack[kPlane]...);
  }(std::make_index_sequence<kPlanes>());
}
