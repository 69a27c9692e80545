#include "stages/detail/wide_blur.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/clones.h"
#include "foundation/core/errors.h"
#include "render/pipe/sample_loops.h"

namespace {

/// Up to this width the cells' blur lies within 55 dB of the exact kernel's on hard edges and 65 dB on photographs;
/// beyond it, where a kernel of 256 taps is cut short, the cells' blur would fall below 45 dB of it.
constexpr double kWidestCellBlur = 64;
constexpr double kFewestCellsInWidth = 4;
constexpr uint32_t kMaxRadius = 256;

/// 1 for the exact kernel.
int32_t CellSideFor(double width) {
  if (!(width <= kWidestCellBlur)) return 1;
  int32_t side = 1;
  while (2 * side * kFewestCellsInWidth <= width) side *= 2;
  return side;
}

/// Taking the means, sampling the kernel and interpolating blur a little themselves.
zv_gaussian_kernel KernelFor(double width, int32_t side) {
  Require(width >= 0, "Bad blur width.");
  if (side == 1) return zv_gaussian_kernel(width, kMaxRadius);
  return zv_gaussian_kernel(std::sqrt(Square(width) - (Square(side) - 1) * 2.0 / 3) / side);
}

/// Where a pixel lies between the centres of two cells.
struct Between {
  Between(int32_t pixel, int32_t side)
      : fCell(FloorDivide(2 * pixel + 1 - side, 2 * side)),
        fFraction(static_cast<float>(FloorModulo(2 * pixel + 1 - side, 2 * side)) / static_cast<float>(2 * side)) {}

  int32_t fCell;
  float fFraction;
};

// The loops of this file run on whole tiles of every plane and gain from the wider vectors.

AVX2_CLONES
zv_tile_plane<float> CellMeans(zv_pipe_worker& worker, const zv_tile_plane<float>& plane, const dng_rect& cells,
                               int32_t side) {
  const dng_rect pixels = PixelsOf(cells, side);
  const zv_tile_plane<float> means(worker, cells);
  const std::span<float> sums = worker.Scratch<float>(pixels.W());
  const float weight = 1 / static_cast<float>(Square(side));
  for (uint32_t row = 0; row < cells.H(); ++row) {
    const PlaneView<float> band = plane(pixels).At(row * side, 0);
    float* const mean = means(cells).Row(row);
    if (side == 1) {
      // A cell of one sample: the sum below, of that sample alone.
      for (uint32_t cell = 0; cell < cells.W(); ++cell) mean[cell] = (0.0f + band(0, cell)) * weight;
      continue;
    }
    std::copy_n(band.Row(0), sums.size(), sums.begin());
    for (int32_t k = 1; k < side; ++k) {
      ForEachPixel(
          {1, pixels.W()}, [](float& sum, float sample) { sum += sample; }, PlaneView<float>{sums.data(), 0},
          band.At(k, 0));
    }
    // Each cell adds up its columns from the left, as a sum over one cell would, but all cells go at once.
    std::fill_n(mean, cells.W(), 0.0f);
    for (int32_t k = 0; k < side; ++k) {
      const float* column = sums.data() + k;
      for (uint32_t cell = 0; cell < cells.W(); ++cell) mean[cell] += column[size_t{cell} * side];
    }
    for (uint32_t cell = 0; cell < cells.W(); ++cell) mean[cell] *= weight;
  }
  return means;
}

/// The rows of the cells, interpolated to the columns of the area.
AVX2_CLONES
zv_tile_plane<float> Widened(zv_pipe_worker& worker, const zv_tile_plane<float>& means, const dng_rect& cells,
                             const dng_rect& area, int32_t side) {
  const zv_tile_plane<float> wide(worker, {cells.t, area.l, cells.b, area.r});
  const PlaneView<float> from = means(cells), to = wide(wide.Area());
  const std::span<int32_t> lefts = worker.Scratch<int32_t>(area.W());
  const std::span<float> fractions = worker.Scratch<float>(area.W());
  for (int32_t col = area.l; col < area.r; ++col) {
    const Between place(col, side);
    lefts[col - area.l] = place.fCell - cells.l;
    fractions[col - area.l] = place.fFraction;
  }
  for (uint32_t row = 0; row < cells.H(); ++row) {
    const float* const cellRow = from.Row(row);
    float* const wideRow = to.Row(row);
    if (side == 1) {
      // Each column is a cell of its own, the next one its right-hand neighbour: a loop over neighbours in memory.
      const float* const first = cellRow + lefts[0];
      for (uint32_t col = 0; col < area.W(); ++col) wideRow[col] = Lerp(first[col], first[col + 1], fractions[col]);
      continue;
    }
    for (uint32_t col = 0; col < area.W(); ++col) {
      wideRow[col] = Lerp(cellRow[lefts[col]], cellRow[lefts[col] + 1], fractions[col]);
    }
  }
  return wide;
}

/// Each sample of `area` moves by its share toward the blurred value, which lies between the rows of `wide` above and
/// below it; without a share, all the way.
AVX2_CLONES
void MixBlurred(const zv_tile_plane<float>& plane, const zv_tile_plane<float>& wide, const dng_rect& cells,
                const dng_rect& area, int32_t side, PlaneView<const float> share) {
  const AreaSize oneRow{1, area.W()};
  for (int32_t row = 0; row < area.Size().v; ++row) {
    const Between place(area.t + row, side);
    const PlaneView<float> samples = plane(area).At(row, 0), above = wide(wide.Area()).At(place.fCell - cells.t, 0);
    const auto replace = [t = place.fFraction](float& x, float a, float b) { x = Lerp(a, b, t); };
    const auto blend = [t = place.fFraction](float& x, float a, float b, float s) {
      x = Lerp(x, Lerp(a, b, t), Clamp01(s));
    };
    if (share) {
      ForEachPixel(oneRow, blend, samples, above, above.At(1, 0), share.At(row, 0));
    } else {
      ForEachPixel(oneRow, replace, samples, above, above.At(1, 0));
    }
  }
}

/// The same for cells of one pixel, which lie on their own centres: the blurred value is that of the pixel's own cell.
AVX2_CLONES
void MixBlurredPixels(const zv_tile_plane<float>& plane, const zv_tile_plane<float>& blurred, const dng_rect& area,
                      PlaneView<const float> share) {
  const auto blend = [](float& x, float b, float s) { x = Lerp(x, b, Clamp01(s)); };
  ForEachPixel(SizeOf(area), blend, plane(area), blurred(area), share);
}

}  // namespace

zv_wide_blur::zv_wide_blur(double width) : fCellSide(CellSideFor(width)), fKernel(KernelFor(width, fCellSide)) {}

void zv_wide_blur::Apply(zv_pipe_worker& worker, const zv_tile_plane<float>& plane, const dng_rect& area,
                         PlaneView<const float> share) const {
  const zv_pipe_scratch_mark mark(worker);
  if (fCellSide == 1) {
    // The means of such cells, and the steps between their centres, would only copy the samples.
    if (!share) return SeparableBlur32(worker, plane(area), plane(area), SizeOf(area), fKernel.fTaps32);
    const zv_tile_plane<float> blurred(worker, area);
    SeparableBlur32(worker, plane(area), blurred(area), SizeOf(area), fKernel.fTaps32);
    return MixBlurredPixels(plane, blurred, area, share);
  }
  const dng_rect cells = CellsOf(area, fCellSide).Padded(1);
  const zv_tile_plane<float> means = CellMeans(worker, plane, cells.Padded(fKernel.Radius()), fCellSide);
  SeparableBlur32(worker, means(cells), means(cells), SizeOf(cells), fKernel.fTaps32);
  MixBlurred(plane, Widened(worker, means, cells, area, fCellSide), cells, area, fCellSide, share);
}
