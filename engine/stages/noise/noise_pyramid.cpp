/*
 * Moves planes between neighbouring levels of the noise pyramid, down by blurring and halving, up
 * by enlarging. All areas are in the coordinates of their own level, and the temporary planes come
 * from the worker's scratch. The planes that are returned live there too, so they last only until
 * the caller's own mark is released.
 */
#include "stages/noise/noise_pyramid.h"

#include "kernels/filter/convolution.h"
#include "kernels/filter/pyramid.h"
#include "stages/detail/area_filters.h"

namespace {

/// The pyramid's filter, (0.05, 0.25, 0.4, 0.25, 0.05), from the centre out; in 2.14 for 16-bit samples.
constexpr std::array<int16_t, 3> kTaps16{6554, 4096, 819};
// The weights add up to 0.4 + 2 * (0.25 + 0.05) = 1, and the 16-bit ones to exactly 16384, so flat
// areas keep their level.
constexpr std::array kTaps32{0.4f, 0.25f, 0.05f};

void FilterRows(PlaneView<int16_t> src, PlaneView<int16_t> dst, AreaSize size) {
  gConvolutionKernels.ConvolveRowsSymmetric16(src, dst, size, kTaps16);
}

void FilterRows(PlaneView<float> src, PlaneView<float> dst, AreaSize size) {
  gConvolutionKernels.ConvolveRowsSymmetric32(src, dst, size, kTaps32, {});
}

void Filter(zv_pipe_worker& worker, PlaneView<int16_t> src, PlaneView<int16_t> dst, AreaSize size) {
  SeparableBlur16(worker, src, dst, size, kTaps16);
}

void Filter(zv_pipe_worker& worker, PlaneView<float> src, PlaneView<float> dst, AreaSize size) {
  SeparableBlur32(worker, src, dst, size, kTaps32);
}

}  // namespace

template <typename T>
void PyramidDown(zv_pipe_worker& worker, const zv_tile_plane<T>& fine, PlaneView<T> coarse, const dng_rect& area) {
  const zv_pipe_scratch_mark mark(worker);
  const dng_rect covered = PixelsOf(area, 2);
  // The columns are filtered after the rows and need two more rows above and below. Coarse rows 3
  // to 5 cover fine rows 6 to 10, so rows 4 to 12 are filtered first.
  const dng_rect tall = covered.Padded(2, 0);
  const zv_tile_plane<T> rows(worker, tall);
  FilterRows(fine(tall), rows(tall), SizeOf(tall));
  const auto reduce = ForSamples<T>(gPyramidKernels.PyramidReduceColumns16, gPyramidKernels.PyramidReduceColumns32);
  reduce(rows(covered), coarse, SizeOf(covered));
}

template <typename T>
zv_tile_plane<T> PyramidUp(zv_pipe_worker& worker, const zv_tile_plane<T>& coarse, const dng_rect& area) {
  // The kernel leaves out a border of one coarse sample.
  const dng_rect cells = CoarseAreaFor(area);
  // The plane is larger than `area`, and its outer two samples are not filled. For 4 to 8 it spans
  // 2 to 10, so address it by coordinates and read only `area`.
  const zv_tile_plane<T> fine(worker, PixelsOf(cells, 2));
  const auto expand = ForSamples<T>(gPyramidKernels.PyramidExpand16, gPyramidKernels.PyramidExpand32);
  expand(coarse(cells), fine(fine.Area()), SizeOf(fine.Area()));
  return fine;
}

template <typename T>
zv_tile_plane<T> PyramidUpQuarter(zv_pipe_worker& worker, const zv_tile_plane<T>& coarse, const dng_rect& area) {
  // Taken before the mark, so that it outlives the release of `fine` on return.
  const zv_tile_plane<T> blurred(worker, area);
  const zv_pipe_scratch_mark mark(worker);
  const dng_rect cells = CoarseAreaFor(area), stuffed = PixelsOf(cells, 2);
  const zv_tile_plane<T> fine(worker, stuffed);
  const auto insert = ForSamples<T>(gPyramidKernels.ZeroInsertUpsample16, gPyramidKernels.ZeroInsertUpsample32);
  insert(coarse(cells), fine(stuffed), SizeOf(stuffed));
  // Along each axis the samples that aren't black meet weights of 0.05 + 0.4 + 0.05 or 0.25 +
  // 0.25. Both make a half, hence a quarter in two dimensions.
  Filter(worker, fine(area), blurred(area), SizeOf(area));
  return blurred;
}

// The templates are defined here, so other sources can link only the sample types listed below.
template void PyramidDown(zv_pipe_worker&, const zv_tile_plane<int16_t>&, PlaneView<int16_t>, const dng_rect&);
template void PyramidDown(zv_pipe_worker&, const zv_tile_plane<float>&, PlaneView<float>, const dng_rect&);
template zv_tile_plane<int16_t> PyramidUp(zv_pipe_worker&, const zv_tile_plane<int16_t>&, const dng_rect&);
template zv_tile_plane<float> PyramidUp(zv_pipe_worker&, const zv_tile_plane<float>&, const dng_rect&);
template zv_tile_plane<int16_t> PyramidUpQuarter(zv_pipe_worker&, const zv_tile_plane<int16_t>&, const dng_rect&);
template zv_tile_plane<float> PyramidUpQuarter(zv_pipe_worker&, const zv_tile_plane<float>&, const dng_rect&);
