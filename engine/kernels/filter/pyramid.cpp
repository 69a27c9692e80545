/*
 * Steps between two pyramid levels in either direction, in 16 bits and in float. `ExpandBlock`
 * turns a 3 x 3 coarse neighbourhood into four fine samples, and both the expansion and the detail
 * band draw on it, so they predict the same values. The other route is a zero insertion, a blur
 * applied between the calls, and a reconstruction that multiplies by four to make up for the three
 * black samples in each block. 16-bit samples are levels in an offset signed form; the offset
 * cancels in differences but needs a correction where samples are scaled.
 */
#include "kernels/filter/pyramid.h"

#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

namespace KERNEL_NAMESPACE {
namespace {

/// In 2.14: the products of the taps (0.1, 0.8, 0.1) on a coarse sample and (0.5, 0.5) between two.
constexpr int32_t kCentreWeight = 10484;
// The centre is 10484 rather than the nearest value, 10486, so that the nine weights total exactly
// 16384: 10484 + 4 x 1311 + 4 x 164. A flat area, and the signed offset with it, then passes
// unchanged.
constexpr int32_t kEdgeWeight = 1311;
constexpr int32_t kCornerWeight = 164;
// Two near and four far samples also total 16384, and so do the five taps of the 16-bit reduction:
// 6554 + 2 x 4096 + 2 x 819.
constexpr int32_t kNearWeight = 6554;
constexpr int32_t kFarWeight = 819;
constexpr int32_t kQuarterWeight = 4096;

int32_t Weighted(int32_t weight, int32_t sum) { return weight * sum; }
// Takes the same rounded weights as the 16-bit path, so the centre counts slightly less than 0.64.
float Weighted(int32_t weight, float sum) { return static_cast<float>(weight) / kWeightOne * sum; }

int32_t Unweighted(int32_t sum) { return RoundShift(sum, kWeightBits); }
float Unweighted(float sum) { return sum; }

/// The 2 x 2 fine samples, in reading order, of which the first coincides with `c(0, 0)`.
template <typename T>
std::array<SumOf<T>, 4> ExpandBlock(PlaneView<const T> c) {
  const auto corners = c(-1, -1) + c(-1, 1) + c(1, -1) + c(1, 1);
  const auto edges = c(-1, 0) + c(1, 0) + c(0, -1) + c(0, 1);
  const auto between = [](auto near, auto far) {
    return Unweighted(Weighted(kNearWeight, near) + Weighted(kFarWeight, far));
  };
  // Each sample is rounded once, after its whole sum. With weights totalling 2^14, a sum of 16-bit
  // samples stays within 2^29 and fits 32 bits.
  return {
      Unweighted(Weighted(kCornerWeight, corners) + Weighted(kEdgeWeight, edges) + Weighted(kCentreWeight, c(0, 0))),
      between(c(0, 0) + c(0, 1), c(-1, 0) + c(-1, 1) + c(1, 0) + c(1, 1)),
      between(c(0, 0) + c(1, 0), c(0, -1) + c(1, -1) + c(0, 1) + c(1, 1)),
      Unweighted(Weighted(kQuarterWeight, c(0, 0) + c(0, 1) + c(1, 0) + c(1, 1)))};
}

// Rounds up, since an odd size ends on an even position with a coarse sample of its own: 5 fine
// rows meet coarse rows 0, 1 and 2.
AreaSize CoarseSize(AreaSize fine) { return {(fine.fRows + 1) / 2, (fine.fCols + 1) / 2}; }

template <typename T>
void Expand(PlaneView<const T> coarse, PlaneView<T> fine, AreaSize size) {
  constexpr uint32_t kBorder = 2;
  // Four rows or columns are all border, and with fewer the subtraction below would go under zero.
  if (size.fRows <= 2 * kBorder || size.fCols <= 2 * kBorder) return;
  // For 9 rows, 5 remain, which makes 3 blocks at rows 2, 4 and 6. They read coarse rows 0 to 4,
  // all inside the coarse area, so no margin is needed.
  ForEachPixel(CoarseSize({size.fRows - 2 * kBorder, size.fCols - 2 * kBorder}), [=](Index y, Index x) {
    const auto block = ExpandBlock(coarse.At(y + kBorder / 2, x + kBorder / 2));
    Unrolled<4>([&](Index k) { fine(2 * y + kBorder + k / 2, 2 * x + kBorder + k % 2) = static_cast<T>(block[k]); });
  });
}

/// The widest difference, white less black, rounds up to one past the largest sample.
int16_t Half(int32_t difference) { return SaturateSigned(RoundShift(difference, 1)); }
float Half(float difference) { return difference * 0.5f; }

template <typename T>
void Detail(PlaneView<const T> fine, PlaneView<const T> coarse, PlaneView<T> detail, AreaSize size) {
  ForEachPixel(CoarseSize(size), [=](Index y, Index x) {
    auto block = ExpandBlock(coarse.At(y, x));
    // The difference is taken in the wider type and narrowed only after halving, since two 16-bit
    // samples can differ by more than 16 bits hold.
    Unrolled<4>([&](Index k) { block[k] = fine(2 * y + k / 2, 2 * x + k % 2) - block[k]; });
    Unrolled<4>([&](Index k) { detail(2 * y + k / 2, 2 * x + k % 2) = Half(block[k]); });
  });
}

template <typename T>
void ZeroInsert(PlaneView<const T> coarse, PlaneView<T> fine, AreaSize size, T black) {
  // Black goes in first, because it covers the even positions too and would otherwise erase the
  // coarse samples.
  ForEachPixel(size, [=](Index y, Index x) { fine(y, x) = black; });
  ForEachPixel(CoarseSize(size), [=](Index y, Index x) { fine(2 * y, 2 * x) = coarse(y, x); });
}

/// Four times a signed sample is short of four times its level, in the signed form, by this much.
constexpr int32_t kQuadrupleOffset = 3 * kSignedOffset;

}  // namespace

void PyramidReduceColumns16(PlaneView<const int16_t> fine, PlaneView<int16_t> coarse, AreaSize size) {
  ForEachPixel(CoarseSize(size), [=](Index y, Index x) {
    const auto s = [=](Index row) { return fine(2 * y + row, 2 * x); };
    const int32_t sum = kQuarterWeight * (s(-1) + s(1)) + kFarWeight * (s(-2) + s(2)) + kNearWeight * s(0);
    // A plain cast is enough: the weights are positive and total one, so the result lies between
    // the smallest and largest of the five samples.
    coarse(y, x) = static_cast<int16_t>(Unweighted(sum));
  });
}

void PyramidReduceColumns32(PlaneView<const float> fine, PlaneView<float> coarse, AreaSize size) {
  ForEachPixel(CoarseSize(size), [=](Index y, Index x) {
    const auto s = [=](Index row) { return fine(2 * y + row, 2 * x); };
    coarse(y, x) = (s(-1) + s(1)) * 0.25f + s(0) * 0.4f + (s(2) + s(-2)) * 0.05f;
  });
}

void PyramidExpand16(PlaneView<const int16_t> coarse, PlaneView<int16_t> fine, AreaSize size) {
  Expand(coarse, fine, size);
}

void PyramidExpand32(PlaneView<const float> coarse, PlaneView<float> fine, AreaSize size) {
  Expand(coarse, fine, size);
}

void PyramidDetail16(PlaneView<const int16_t> fine, PlaneView<const int16_t> coarse, PlaneView<int16_t> detail,
                     AreaSize size) {
  Detail(fine, coarse, detail, size);
}

void PyramidDetail32(PlaneView<const float> fine, PlaneView<const float> coarse, PlaneView<float> detail,
                     AreaSize size) {
  Detail(fine, coarse, detail, size);
}

void ZeroInsertUpsample16(PlaneView<const int16_t> coarse, PlaneView<int16_t> fine, AreaSize size) {
  ZeroInsert(coarse, fine, size, FromLevel(0));
}

void ZeroInsertUpsample32(PlaneView<const float> coarse, PlaneView<float> fine, AreaSize size) {
  ZeroInsert(coarse, fine, size, 0.0f);
}

void PyramidReconstruct16(PlaneView<const int16_t> detail, PlaneView<const int16_t> blurred, PlaneView<int16_t> fine,
                          AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) {
    // With no detail, a blurred level of 25 has to give 100. The factor four also multiplies the
    // signed offset, and the constant puts three of the four back.
    fine(y, x) = SaturateSigned(2 * detail(y, x) + 4 * blurred(y, x) + kQuadrupleOffset);
  });
}

void PyramidReconstruct32(PlaneView<const float> detail, PlaneView<const float> blurred, PlaneView<float> fine,
                          AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) { fine(y, x) = 2 * detail(y, x) + 4 * blurred(y, x); });
}

void PyramidDetailFromUpsampled16(PlaneView<const int16_t> fine, PlaneView<const int16_t> blurred,
                                  PlaneView<int16_t> detail, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) {
    // The shift rounds down, unlike `Half`: a difference of 7 is kept as 3 and one of -7 as -4,
    // which reconstruct as 6 and -8.
    detail(y, x) = SaturateSigned((fine(y, x) - 4 * blurred(y, x) - kQuadrupleOffset) >> 1);
  });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(PyramidKernels) {
  KERNEL_FORM(PyramidReconstruct16, kAVX, kAVX2);
  KERNEL_FORM(PyramidDetailFromUpsampled16, kAVX, kAVX2);
  KERNEL_FORM(PyramidExpand16, kAVX, kAVX2);
  KERNEL_FORM(PyramidExpand32, kAVX, kAVX2);
  KERNEL_FORM(PyramidReduceColumns16, kAVX, kAVX2);
  KERNEL_FORM(PyramidReduceColumns32, kAVX, kAVX2);
  KERNEL_FORM(PyramidDetail16, kAVX, kAVX2);
  KERNEL_FORM(PyramidDetail32, kAVX, kAVX2);
}
