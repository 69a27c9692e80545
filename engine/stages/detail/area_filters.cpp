/*
 * Runs each filter as two one-dimensional passes, first along the rows into a scratch plane and
 * then down the columns into the destination. Separable owns that order and the size of the plane
 * between, while the public functions choose the kernels and their arguments. zv_gaussian_kernel
 * supplies taps for the blurs: it builds them as integers and derives the floats from those.
 */
#include "stages/detail/area_filters.h"

#include <algorithm>

#include "foundation/core/scalar.h"
#include "kernels/filter/convolution.h"
#include "kernels/filter/rank.h"
#include "render/pipe/sample_loops.h"
#include "render/pipe/worker.h"
#include "render/resample/gaussian_taps.h"

namespace {

/// Both passes take a source, a destination, a size and then `args`.
template <typename T, typename RowPass, typename ColumnPass, typename... Args>
void Separable(zv_pipe_worker& worker, PlaneView<const T> src, PlaneView<T> dst, AreaSize size, size_t radius,
               RowPass rows, ColumnPass columns, Args... args) {
  const zv_pipe_scratch_mark mark(worker);
  // The column pass needs `radius` finished rows above and below the area, so the row pass makes
  // them too: 10 rows at a radius of 2 take 14.
  const AreaSize tall{size.fRows + 2 * static_cast<uint32_t>(radius), size.fCols};
  const uint32_t rowStep = RoundUpToMultiple(size.fCols, 16);
  const PlaneView<T> between{worker.Scratch<T>(size_t{rowStep} * tall.fRows).data(), rowStep};
  const auto reach = static_cast<ptrdiff_t>(radius);
  rows(src.At(-reach, 0), between, tall, args...);
  // Starts below the extra rows at the top. The row pass has read all it needs of the source by
  // now, which is why the destination may be the same plane.
  columns(between.At(reach, 0), dst, size, args...);
}

/// The smallest of the samples at up to `radius` steps of (down, right) to either side.
void MinAlong32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size, int32_t radius, int32_t down,
                int32_t right) {
  for (uint32_t row = 0; row < size.fRows; ++row) {
    // Gives the running minimum its start. Source and destination must not overlap, since later
    // steps and rows still read the original samples; Separable sees to it, as one side of either
    // pass is its scratch plane.
    std::copy_n(src.Row(row), size.fCols, dst.Row(row));
    for (int32_t step = -radius; step <= radius; ++step) {
      ForEachPixel(
          {1, size.fCols}, [](float& least, float sample) { least = std::min(least, sample); }, dst.At(row, 0),
          src.At(row, 0).At(step * down, step * right));
    }
  }
}

using ThreeTaps = std::array<float, 3>;
// On a ramp of 10, 12, 14 this gives -5 + 7 = 2, the change per pixel. The smoothing taps sum to 1
// and so keep that scale.
constexpr ThreeTaps kDifference{-0.5f, 0, 0.5f};
constexpr ThreeTaps kSmoothing{0.25f, 0.5f, 0.25f};

void Filter3By3(zv_pipe_worker& worker, PlaneView<const float> src, PlaneView<float> dst, AreaSize size,
                ThreeTaps across, ThreeTaps down) {
  const auto rows = [=](PlaneView<const float> from, PlaneView<float> to, AreaSize extent) {
    for (uint32_t row = 0; row < extent.fRows; ++row) {
      gConvolutionKernels.ThreeTapRow32(from.Row(row), to.Row(row), extent.fCols, across);
    }
  };
  const auto columns = [=](PlaneView<const float> from, PlaneView<float> to, AreaSize extent) {
    for (uint32_t row = 0; row < extent.fRows; ++row) {
      gConvolutionKernels.ThreeTapColumn32(from.At(row, 0), to.Row(row), extent.fCols, down);
    }
  };
  Separable(worker, src, dst, size, 1, rows, columns);
}

uint32_t RadiusForWidth(double width) {
  Require(width >= 0, "Bad radius.");
  // A width of 1.5 reaches 6 pixels, where the curve is down to exp(-16), about 1e-7 and far below
  // one step of 2.14 fixed point.
  return RoundTo<uint16_t>(4 * width);
}

}  // namespace

zv_gaussian_kernel::zv_gaussian_kernel(double width) : zv_gaussian_kernel(width, RadiusForWidth(width)) {}

zv_gaussian_kernel::zv_gaussian_kernel(double width, uint32_t maxRadius) : fTaps16(size_t{maxRadius} + 1) {
  // The builder returns the radius it has used, so the array shrinks from room for `maxRadius` to
  // the taps in use, and its size alone tells the radius.
  fTaps16.resize(BuildGaussianKernel16(fTaps16, width) + 1);
  // A float holds each 16-bit tap and its product with 2^-14 exactly: 8192 becomes 0.5.
  for (const int16_t tap : fTaps16) fTaps32.push_back(tap * 0x1p-14f);
}

void SeparableBlur16(zv_pipe_worker& worker, PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size,
                     std::span<const int16_t> taps) {
  // The taps must hold at least the centre one, or the radius would wrap round to a huge number.
  Separable(worker, src, dst, size, taps.size() - 1, gConvolutionKernels.ConvolveRowsSymmetric16,
            gConvolutionKernels.ConvolveColumnsSymmetric16, taps);
}

void SeparableBlur32(zv_pipe_worker& worker, PlaneView<const float> src, PlaneView<float> dst, AreaSize size,
                     std::span<const float> taps) {
  Separable(worker, src, dst, size, taps.size() - 1, gConvolutionKernels.ConvolveRowsSymmetric32,
            gConvolutionKernels.ConvolveColumnsSymmetric32, taps, /*mask=*/PlaneView<const float>());
}

void MinFilter16(zv_pipe_worker& worker, PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size,
                 uint32_t radius) {
  Separable(worker, src, dst, size, radius, gRankKernels.MinFilterRows16, gRankKernels.MinFilterColumns16, radius);
}

void MaxFilter16(zv_pipe_worker& worker, PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size,
                 uint32_t radius) {
  Separable(worker, src, dst, size, radius, gRankKernels.MaxFilterRows16, gRankKernels.MaxFilterColumns16, radius);
}

void MinFilter32(zv_pipe_worker& worker, PlaneView<const float> src, PlaneView<float> dst, AreaSize size,
                 uint32_t radius) {
  const auto along = [radius](int32_t down, int32_t right) {
    return [=](PlaneView<const float> from, PlaneView<float> to, AreaSize extent) {
      MinAlong32(from, to, extent, static_cast<int32_t>(radius), down, right);
    };
  };
  // The smallest of the row minima in a column is the smallest of the whole square, so two
  // searches of 2r + 1 samples do the work of one over (2r + 1)^2.
  Separable(worker, src, dst, size, radius, along(0, 1), along(1, 0));
}

void GradientX32(zv_pipe_worker& worker, PlaneView<const float> src, PlaneView<float> dst, AreaSize size) {
  Filter3By3(worker, src, dst, size, kDifference, kSmoothing);
}

void GradientY32(zv_pipe_worker& worker, PlaneView<const float> src, PlaneView<float> dst, AreaSize size) {
  Filter3By3(worker, src, dst, size, kSmoothing, kDifference);
}
