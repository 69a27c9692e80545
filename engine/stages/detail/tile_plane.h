#pragma once

#include <algorithm>
#include <type_traits>

#include "foundation/core/scalar.h"
#include "render/pipe/worker.h"

/// A view of one plane that knows where it lies, for filters whose steps each cover another area:
/// `Blur(src(inner), dst(inner), SizeOf(inner))`.
template <typename T>
class zv_tile_plane {
 public:
  zv_tile_plane() = default;

  /// A plane of a tile.
  zv_tile_plane(zv_pipe_buffer& buffer, uint32_t plane)
      : fArea(buffer.Area()), fView(buffer.Stack<T>(fArea.t, fArea.l)[plane]) {}

  /// Uninitialised, in the worker's scratch.
  zv_tile_plane(zv_pipe_worker& worker, const dng_rect& area) : fArea(area) {
    const uint32_t rowStep = RoundUpToMultiple(area.W(), 16);
    fView = {worker.Scratch<T>(size_t{rowStep} * area.H()).data(), rowStep};
  }

  /// Over samples that the caller owns, from the corner of `area`.
  zv_tile_plane(const dng_rect& area, PlaneView<T> view) : fArea(area), fView(view) {}

  const dng_rect& Area() const { return fArea; }

  /// The view from the top-left corner of `part`.
  PlaneView<T> operator()(const dng_rect& part) const { return fView.At(part.t - fArea.t, part.l - fArea.l); }

  void CopyFrom(const zv_tile_plane& src, const dng_rect& part) const {
    for (uint32_t row = 0; row < part.H(); ++row) std::copy_n(src(part).Row(row), part.W(), (*this)(part).Row(row));
  }

  void Fill(const dng_rect& part, T value) const {
    for (uint32_t row = 0; row < part.H(); ++row) std::fill_n((*this)(part).Row(row), part.W(), value);
  }

 private:
  dng_rect fArea;
  PlaneView<T> fView;
};

/// The first for signed 16-bit samples, the second for floats.
template <typename T>
constexpr auto ForSamples(auto for16, auto for32) {
  if constexpr (std::is_same_v<T, int16_t>) {
    return for16;
  } else {
    return for32;
  }
}

/// The cells of a grid, `side` pixels wide and starting at the origin, that the area touches.
inline dng_rect CellsOf(const dng_rect& area, int32_t side) {
  return {FloorDivide(area.t, side), FloorDivide(area.l, side), CeilDivide(area.b, side), CeilDivide(area.r, side)};
}

/// The pixels of such cells.
inline dng_rect PixelsOf(const dng_rect& cells, int32_t side) {
  const auto scaled = [side](int32_t cell) { return SaturateTo<int32_t>(int64_t{cell} * side); };
  return {scaled(cells.t), scaled(cells.l), scaled(cells.b), scaled(cells.r)};
}

/// Grown to whole cells.
inline dng_rect AlignedOutward(const dng_rect& area, int32_t side) { return PixelsOf(CellsOf(area, side), side); }
