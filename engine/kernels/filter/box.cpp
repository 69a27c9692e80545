/*
 * Sums or averages the samples around each position by adding the one that enters the window and
 * subtracting the one that leaves. The row and column loops are shared templates; the kernels
 * differ in the type of the running sum and in `finish`, which turns a sum into an output sample.
 * What `finish` rounds never returns to the running sum. A leaving sample is read after outputs
 * behind the current position are written, so filtering in place would corrupt the sums.
 */
#include "kernels/filter/box.h"

#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

namespace KERNEL_NAMESPACE {
namespace {

template <typename Sum, typename T>
Sum Slide(Sum sum, T leaving, T entering) {
  // In floating point the two orders can round differently, so merging them may change results.
  return std::is_same_v<Sum, double> ? (entering + sum) - leaving : (sum - leaving) + entering;
}

/// Each sum waits for the one before it, so several rows are worked side by side.
template <typename Sum, Index kRows, typename T, typename Finish>
void SumRowBand(PlaneView<const T> src, PlaneView<T> dst, Index cols, Index radius, Finish finish) {
  std::array<Sum, kRows> sums{};
  for (Index x = -radius; x <= radius; ++x) Unrolled<kRows>([&](Index y) { sums[y] += src(y, x); });
  Unrolled<kRows>([&](Index y) { dst(y, 0) = finish(sums[y]); });
  for (Index x = 1; x < cols; ++x) {
    Unrolled<kRows>([&](Index y) {
      // With radius 2, column 1 drops sample -2 and takes in sample 3.
      sums[y] = Slide(sums[y], src(y, x - radius - 1), src(y, x + radius));
      dst(y, x) = finish(sums[y]);
    });
  }
}

template <typename Sum, typename T, typename Finish>
void SumRows(PlaneView<const T> src, PlaneView<T> dst, AreaSize size, Index radius, Finish finish) {
  constexpr Index kBand = 4;
  // The band writes column 0 without looking at `cols`, so empty rows must stop here.
  if (size.fCols == 0) return;
  Index y = 0;
  for (; y + kBand <= size.fRows; y += kBand)
    SumRowBand<Sum, kBand>(src.At(y, 0), dst.At(y, 0), size.fCols, radius, finish);
  // Of 10 rows, two bands take 8 and this loop the last 2.
  for (; y < size.fRows; ++y) SumRowBand<Sum, 1>(src.At(y, 0), dst.At(y, 0), size.fCols, radius, finish);
}

template <typename Sum, typename T, typename Finish>
void SumColumns(PlaneView<const T> src, PlaneView<T> dst, AreaSize size, Index radius, Finish finish) {
  if (size.fRows == 0) return;
  ForEachRun(size.fCols, [&](Index left, Index count) {
    const auto from = src.At(0, left);
    const auto to = dst.At(0, left);
    // One sum for each column, carried down the rows, so columns do not wait for each other.
    Run<Sum> sums{};
    for (Index y = -radius; y <= radius; ++y) ForEachColumn(count, [=, &sums](Index x) { sums[x] += from(y, x); });
    ForEachColumn(count, [=, &sums](Index x) { to(0, x) = finish(sums[x]); });
    for (Index y = 1; y < size.fRows; ++y) {
      ForEachColumn(count, [=, &sums](Index x) {
        sums[x] = Slide(sums[x], from(y - radius - 1, x), from(y + radius, x));
        to(y, x) = finish(sums[x]);
      });
    }
  });
}

auto MeanOver(uint32_t radius) {
  // At radius 1 this is 5461, and three of them make 16383 instead of 16384. The `2.0` keeps the
  // division out of integers.
  const auto weight = static_cast<int32_t>(kWeightOne / (2.0 * radius + 1) + 0.5);
  return [=](int32_t sum) { return FromWeightedSum(weight * sum); };
}

// Double sums are narrowed only here, on output.
constexpr auto kPlainSum = [](auto sum) { return static_cast<float>(sum); };

}  // namespace

void BoxMeanRows16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t radius) {
  SumRows<int32_t>(src, dst, size, radius, MeanOver(radius));
}

void BoxMeanColumns16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t radius) {
  SumColumns<int32_t>(src, dst, size, radius, MeanOver(radius));
}

void BoxSumRows3Planes32(PlaneSet<const float, 3> src, PlaneSet<float, 3> dst, AreaSize size, uint32_t radius) {
  for (size_t k = 0; k < 3; ++k) SumRows<double>(src[k], dst[k], size, radius, kPlainSum);
}

void BoxSumColumns3Planes32(PlaneSet<const float, 3> src, PlaneSet<float, 3> dst, AreaSize size, uint32_t radius) {
  for (size_t k = 0; k < 3; ++k) SumColumns<double>(src[k], dst[k], size, radius, kPlainSum);
}

void BoxSumRows32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size, uint32_t radius) {
  SumRows<float>(src, dst, size, radius, kPlainSum);
}

void BoxSumColumnsScaled32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size, uint32_t radius,
                           float scale) {
  // After `BoxSumRows32` with radius 1, a scale of 1/9 gives the mean of 3 x 3 samples.
  SumColumns<float>(src, dst, size, radius, [=](float sum) { return sum * scale; });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(BoxKernels) {
  KERNEL_FORM(BoxMeanRows16, kAVX, kAVX2);
  KERNEL_FORM(BoxMeanColumns16, kAVX, kAVX2);
  KERNEL_FORM(BoxSumColumns3Planes32, kAVX, kAVX2);
  KERNEL_FORM(BoxSumColumnsScaled32, kAVX, kAVX2);
}
