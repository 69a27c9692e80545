/*
 * Takes colour noise out of Cr and Cb by smoothing them at half size, guided by luminance and by
 * both planes together, and brings the result back to the tile's size. Unless the rank is 0, the
 * detail lost in shrinking is rank-clipped, cored and added again. Prepare has to run first for
 * the sample type in use, since it makes the coring tables that Process reads. FindGroundwork does
 * the shrinking and clipping ahead, so that Process can start from kept planes; it has to see the
 * tile before Process overwrites it.
 */
#include "stages/noise/color_filter.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "kernels/buffer/conversion.h"
#include "kernels/color/table.h"
#include "kernels/filter/pyramid.h"
#include "render/pipe/sample_loops.h"
#include "render/stages/table.h"
#include "stages/noise/denoise_params.h"
#include "stages/noise/noise_pyramid.h"
#include "stages/noise/rank_filters.h"

namespace {

// ColorFilterLevel1 smooths in floats whatever the tile holds; these overloads let it be written
// once for both sample types.
void Convert(PlaneView<int16_t> src, PlaneView<float> dst, AreaSize size) {
  gConversionKernels.ConvertS16To32({src.fData, src.fRowStep}, {dst.fData, dst.fRowStep}, size, 1, UINT16_MAX);
}

void Convert(PlaneView<float> src, PlaneView<int16_t> dst, AreaSize size) {
  gConversionKernels.Convert32ToS16({src.fData, src.fRowStep}, {dst.fData, dst.fRowStep}, size, 1, UINT16_MAX);
}

void Convert(PlaneView<float> src, PlaneView<float> dst, AreaSize size) {
  for (uint32_t row = 0; row < size.fRows; ++row) std::copy_n(src.Row(row), size.fCols, dst.Row(row));
}

/// By unsigned level, for differences that are centred on the middle one.
std::shared_ptr<const std::vector<uint16_t>> MakeCoringLevels(double coefficient) {
  // Below this exponent the factor differs from 1 by about 2e-9 at most, too little to change a
  // rounded 16-bit difference, so the exponential is skipped.
  constexpr double kNegligibleExponent = -20;
  auto levels = std::make_shared<std::vector<uint16_t>>(UINT16_MAX + 1);
  // The counter is wider than 16 bits so that it can pass INT16_MAX and end the loop.
  for (int32_t difference = INT16_MIN; difference <= INT16_MAX; ++difference) {
    // With a coefficient of -0.01, a difference of 5 gives -0.25 and shrinks to 1, while 20 gives
    // -4 and stays 20.
    const double exponent = coefficient * difference * difference;
    const int32_t cored =
        exponent < kNegligibleExponent ? difference : RoundTo<int32_t>(difference * (1 - std::exp(exponent)));
    (*levels)[difference - INT16_MIN] = static_cast<uint16_t>(cored - INT16_MIN);
  }
  return levels;
}

/// Pipes are built afresh for every move of a slider, mostly with the colour detail of the move before, and a table
/// takes longer to make than to find among a few.
std::shared_ptr<const std::vector<uint16_t>> CoringLevels(double coefficient) {
  constexpr size_t kKept = 4;
  using Entry = std::pair<double, std::shared_ptr<const std::vector<uint16_t>>>;
  static std::mutex& mutex = *new std::mutex;                 // Workers may outlive static objects.
  static std::deque<Entry>& recent = *new std::deque<Entry>;  // The most recent first.
  {
    const std::lock_guard lock(mutex);
    const auto found = std::ranges::find(recent, coefficient, &Entry::first);
    if (found != recent.end()) {
      // The hit moves to the front and those before it back by one: a, b, c, d becomes c, a, b, d
      // when c is found. The last entry is thus the one longest unused.
      std::rotate(recent.begin(), found, found + 1);
      return recent.front().second;
    }
  }
  // Made outside the lock, so that other workers can search meanwhile. Two that miss together each
  // add an equal table, which costs no more than a place.
  auto levels = MakeCoringLevels(coefficient);
  const std::lock_guard lock(mutex);
  recent.emplace_front(coefficient, levels);
  // A filter that still uses the dropped table keeps it alive through its own pointer.
  if (recent.size() > kKept) recent.pop_back();
  return levels;
}

}  // namespace

// A zero threshold for either plane sets the rank to 0 for both: Prepare then makes no tables, and
// Process returns the smoothed planes without detail.
zv_color_noise_filter::zv_color_noise_filter(const zv_denoise_params& params)
    : fRange{static_cast<int32_t>(params.fColorKernelRadius),
             {static_cast<float>(params.fRangeCoefY), static_cast<float>(params.fRangeCoefCr),
              static_cast<float>(params.fRangeCoefCb)}},
      fSpatial{static_cast<float>(-params.fSpatialCoef), static_cast<float>(params.fColorDetail)},
      fRank(params.fHighPassThresholdCr != 0 && params.fHighPassThresholdCb != 0 ? params.fRankLevel : 0),
      fCoring{Coring{params.fHighPassCoefCr}, Coring{params.fHighPassCoefCb}} {}

dng_rect zv_color_noise_filter::HalfSizeAreaFor(const dng_rect& area) const {
  // The margin is what the smoothing reads around its area. It is at least 1 even for a radius of
  // 0, because CleanDetail reads the cells under a border of one pixel around the tile.
  return CoarseAreaFor(area).Padded(std::max(fRange.fRadius, 1));
}

void zv_color_noise_filter::Prepare(BufferType type) {
  if (fRank == 0) return;
  for (Coring& coring : fCoring) {
    if (type == BufferType::k16 && !coring.fLevels) coring.fLevels = CoringLevels(coring.fCoefficient);
    if (type == BufferType::k32 && !coring.fShares.Table()) {
      // The coefficient counts squared 16-bit levels, but float samples span 0..1. A difference of
      // 0.001 is 65.535 levels, so its square needs the factor 65535 squared to give the same
      // exponent.
      const zv_high_pass_threshold_function share(coring.fCoefficient * Square<double>(UINT16_MAX));
      coring.fShares.Initialize(DefaultAllocator(), share);
    }
  }
}

template <typename T>
auto zv_color_noise_filter::ColorFilterLevel1(zv_pipe_worker& worker, const zv_tile_plane<T>& luminance,
                                              const Pair<T>& chroma, const dng_rect& area) const -> Pair<T> {
  // Taken before the mark, so that the planes outlive the scratch that is released on return.
  const Pair<T> result{{{worker, area}, {worker, area}}};
  const zv_pipe_scratch_mark mark(worker);
  // The column pass reads rows above and below the area, so the row pass has to fill those too.
  // With a radius of 3, an area of 32 by 32 reads 38 by 38, and the row pass writes 38 rows of 32.
  const dng_rect read = area.Padded(fRange.fRadius), tall = area.Padded(fRange.fRadius, 0);

  enum { kY, kCr, kCb, kRowsCr, kRowsCb, kPlanes };
  zv_pipe_buffer_32 work = worker.Scratch32(read, kPlanes);
  const auto planes = [&](const dng_rect& part, auto... index) {
    const StackView<float> stack = work.Samples(part);
    return PlaneSet<float, sizeof...(index)>{{stack[index].fData...}, stack.fRowStep};
  };
  Convert(luminance(read), work.Samples(read)[kY], SizeOf(read));
  for (size_t k = 0; k < 2; ++k) Convert(chroma[k](read), work.Samples(read)[kCr + k], SizeOf(read));
  gSmoothKernels.RangeWeightedSmoothRows32(planes(tall, kY, kCr, kCb), planes(tall, kRowsCr, kRowsCb), SizeOf(tall),
                                           fRange, fSpatial);
  // The row results lie in planes of their own, so the columns can be written over the unsmoothed
  // Cr and Cb, which nothing reads any more.
  gSmoothKernels.RangeWeightedSmoothColumns32(planes(area, kY, kRowsCr, kRowsCb), planes(area, kCr, kCb), SizeOf(area),
                                              fRange, fSpatial);
  for (size_t k = 0; k < 2; ++k) Convert(work.Samples(area)[kCr + k], result[k](area), SizeOf(area));
  return result;
}

/// Half of what the half-size level lacks, without single stray samples.
template <typename T>
void zv_color_noise_filter::CleanDetail(zv_pipe_worker& worker, const zv_tile_plane<T>& fine,
                                        const zv_tile_plane<T>& coarse, const zv_tile_plane<T>& clean,
                                        const dng_rect& area) const {
  const zv_pipe_scratch_mark mark(worker);
  // The rank clip needs neighbours, hence the border of one pixel, and the subtraction works on
  // whole cells of two by two pixels, hence the rounding outward.
  const dng_rect cells = CellsOf(area.Padded(1), 2), blocks = PixelsOf(cells, 2);
  const zv_tile_plane<T> detail(worker, blocks);
  const auto subtract = ForSamples<T>(gPyramidKernels.PyramidDetail16, gPyramidKernels.PyramidDetail32);
  subtract(fine(blocks), coarse(cells), detail(blocks), SizeOf(blocks));
  RankClipRows(detail(area), clean(area), SizeOf(area), fRank);
}

void zv_color_noise_filter::AddCoredDetail(const Coring& coring, PlaneView<int16_t> quarter, PlaneView<int16_t> detail,
                                           PlaneView<int16_t> dst, AreaSize size) {
  MapRowsTable16(detail, detail, size, coring.fLevels->data());
  gPyramidKernels.PyramidReconstruct16(detail, quarter, dst, size);
}

void zv_color_noise_filter::AddCoredDetail(const Coring& coring, PlaneView<float> quarter, PlaneView<float> detail,
                                           PlaneView<float> dst, AreaSize size) {
  // The destination serves as working space: it holds first the table position, 0.75 for a half
  // difference of 0.25, then the share found there, then the cored detail, and last the sum with
  // the smoothed level.
  ForEachPixel(size, [](float& position, float half) { position = half + 0.5f; }, dst, detail);
  for (uint32_t row = 0; row < size.fRows; ++row) InterpolateRow(coring.fShares, {dst.Row(row), size.fCols});
  ForEachPixel(size, [](float& share, float half) { share *= half; }, dst, detail);
  gPyramidKernels.PyramidReconstruct32(dst, quarter, dst, size);
}

template <typename T>
void zv_color_noise_filter::FindGroundwork(zv_pipe_worker& worker, zv_pipe_buffer& tile, const dng_rect& area,
                                           const Groundwork<T>& found) const {
  const dng_rect read = HalfSizeAreaFor(area);
  const Pair<T> chroma{{{tile, 1}, {tile, 2}}};
  for (size_t k = 0; k < 2; ++k) {
    PyramidDown(worker, chroma[k], found.fHalf[k](read), read);
    // With a rank of 0 the detail planes are not touched and may be empty.
    if (fRank != 0) CleanDetail(worker, chroma[k], found.fHalf[k], found.fDetail[k], area);
  }
}

template <typename T>
void zv_color_noise_filter::Process(zv_pipe_worker& worker, zv_pipe_buffer& tile,
                                    const zv_tile_plane<T>& halfSizeLuminance, const dng_rect& area,
                                    const Groundwork<T>* kept) const {
  const zv_pipe_scratch_mark mark(worker);
  const dng_rect read = HalfSizeAreaFor(area);
  const Pair<T> chroma{{{tile, 1}, {tile, 2}}};
  const Pair<T> half = kept ? kept->fHalf : Pair<T>{{{worker, read}, {worker, read}}};
  // Both planes are shrunk before either is written, since the smoothing of each is weighted by
  // the other.
  for (size_t k = 0; !kept && k < 2; ++k) PyramidDown(worker, chroma[k], half[k](read), read);

  const Pair<T> smooth = ColorFilterLevel1(worker, halfSizeLuminance, half, CoarseAreaFor(area));
  for (size_t k = 0; k < 2; ++k) {
    const zv_pipe_scratch_mark planeMark(worker);
    if (fRank == 0) {
      chroma[k].CopyFrom(PyramidUp(worker, smooth[k], area), area);
    } else {
      const zv_tile_plane<T> quarter = PyramidUpQuarter(worker, smooth[k], area);
      // Coring changes the detail where it lies.
      const zv_tile_plane<T> detail(worker, area);
      if (kept) {
        // A copy, because the kept groundwork can serve later renders and must not be changed by
        // the coring.
        detail.CopyFrom(kept->fDetail[k], area);
      } else {
        // Reads the unfiltered plane, so it has to come before AddCoredDetail writes the result
        // over it.
        CleanDetail(worker, chroma[k], half[k], detail, area);
      }
      AddCoredDetail(fCoring[k], quarter(area), detail(area), chroma[k](area), SizeOf(area));
    }
  }
}

// The templates are defined in this source file, so callers elsewhere can link only to the sample
// types instantiated here.
template void zv_color_noise_filter::FindGroundwork(zv_pipe_worker&, zv_pipe_buffer&, const dng_rect&,
                                                    const Groundwork<int16_t>&) const;
template void zv_color_noise_filter::FindGroundwork(zv_pipe_worker&, zv_pipe_buffer&, const dng_rect&,
                                                    const Groundwork<float>&) const;
template void zv_color_noise_filter::Process(zv_pipe_worker&, zv_pipe_buffer&, const zv_tile_plane<int16_t>&,
                                             const dng_rect&, const Groundwork<int16_t>*) const;
template void zv_color_noise_filter::Process(zv_pipe_worker&, zv_pipe_buffer&, const zv_tile_plane<float>&,
                                             const dng_rect&, const Groundwork<float>*) const;
