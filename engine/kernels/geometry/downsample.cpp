/*
 * Box averaging for three sample types runs through one template: `Summand` turns a sample into a
 * type that can be added up, the block is summed, and `Mean` divides and converts back. Square
 * blocks of side 2, 3 and 4 have their size fixed at compile time; other shapes loop to run-time
 * bounds. The source must hold `size` times `block` samples.
 */
#include "kernels/geometry/downsample.h"

#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

namespace KERNEL_NAMESPACE {
namespace {

// 32 bits hold the sum of a 256 x 256 block of level 65535, which is 4294901760, with half the
// count still to be added.
template <typename T>
using BlockSum = std::conditional_t<std::is_integral_v<T>, uint32_t, float>;

uint32_t Summand(int16_t sample) { return ToLevel(sample); }
uint32_t Summand(uint16_t level) { return level; }
float Summand(float value) { return value; }

// Integers are rounded while unsigned, before the signed offset comes off, so negative samples
// round halves up too: a sum of 10 over 4 gives (10 + 2) / 4 = 3.
template <typename T>
T Mean(BlockSum<T> sum, uint32_t count) {
  if constexpr (std::is_integral_v<T>) {
    return static_cast<T>((sum + count / 2) / count - (std::is_signed_v<T> ? kSignedOffset : 0));
  } else {
    return sum * static_cast<float>(1.0 / count);
  }
}

template <Index kSide, typename T>
void DownsampleSquare(PlaneView<const T> src, PlaneView<T> dst, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) {
    BlockSum<T> sum = 0;
    Unrolled<kSide * kSide>([&](Index k) { sum += Summand(src(y * kSide + k / kSide, x * kSide + k % kSide)); });
    dst(y, x) = Mean<T>(sum, kSide * kSide);
  });
}

template <typename T>
void Downsample(PlaneView<const T> src, PlaneView<T> dst, AreaSize size, AreaSize block) {
  // An empty block would make `Mean` divide by 0, so the destination is left as it was.
  if (block.fRows == 0 || block.fCols == 0) return;
  switch (block.fRows == block.fCols ? block.fRows : 0) {
    case 2: return DownsampleSquare<2>(src, dst, size);
    case 3: return DownsampleSquare<3>(src, dst, size);
    case 4: return DownsampleSquare<4>(src, dst, size);
    default: break;  // Any other block takes the general loop below.
  }
  ForEachPixel(size, [=](Index y, Index x) {
    const PlaneView<const T> samples = src.At(y * block.fRows, x * block.fCols);
    BlockSum<T> sum = 0;
    for (Index i = 0; i < block.fRows; ++i) {
      for (Index j = 0; j < block.fCols; ++j) sum += Summand(samples(i, j));
    }
    dst(y, x) = Mean<T>(sum, block.fRows * block.fCols);
  });
}

}  // namespace

void DownsampleBox16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, AreaSize block) {
  Downsample(src, dst, size, block);
}

void BoxDownsample16(PlaneView<const uint16_t> src, PlaneView<uint16_t> dst, AreaSize size, AreaSize block) {
  Downsample(src, dst, size, block);
}

void DownsampleBox32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size, AreaSize block) {
  Downsample(src, dst, size, block);
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(DownsampleKernels) {
  KERNEL_FORM(DownsampleBox16, kAVX2);
  KERNEL_FORM(BoxDownsample16, kAVX2);
}
