/*
 * Splits lines into a low and a high band by lifting, and joins them again. The forward passes
 * first change the odd samples by their even neighbours, then the even ones by the new odd ones;
 * the inverse passes undo these steps in reverse order with opposite signs. Rows are separated
 * into bands through the scratch line before lifting, whereas columns are lifted interleaved and
 * their rows then permuted in place.
 */
#include "kernels/filter/wavelet.h"

#include <algorithm>

#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

namespace KERNEL_NAMESPACE {
namespace {

/// What the forward transform adds to a sample, of the sum of its two neighbours in the other band.
constexpr float kPredict = -0.5f;
constexpr float kUpdate = 0.25f;

void Lift(float* samples, const float* before, const float* after, Index count, float weight) {
  ForEachColumn(count, [=](Index x) { samples[x] += (before[x] + after[x]) * weight; });
}

// At the ends of a line, the missing neighbour is the one on the other side.

void LiftHighBand(const float* low, float* high, Index half, float weight) {
  Lift(high, low, low + 1, half - 1, weight);
  // The last high sample has no low sample after it, so the one before counts twice. `Lift` has
  // handled the other half - 1.
  high[half - 1] += 2 * low[half - 1] * weight;
}

void LiftLowBand(float* low, const float* high, Index half, float weight) {
  low[0] += 2 * high[0] * weight;
  Lift(low + 1, high, high + 1, half - 1, weight);
}

/// Lifts the even or the odd rows while the bands are still interleaved.
void LiftRows(PlaneView<float> plane, Index rows, Index cols, Index first, float weight) {
  for (Index y = first; y < rows; y += 2) {
    // A lifted row reads only rows of the other parity, which this pass leaves alone, so no copy
    // is needed. The callers pass an even number of rows, so row 1 exists whenever row 0 does.
    Lift(plane.Row(y), plane.Row(y > 0 ? y - 1 : 1), plane.Row(y + 1 < rows ? y + 1 : y - 1), cols, weight);
  }
}

/// Row y receives the row `source(y)`. Follows each cycle of the permutation, from its lowest row.
template <typename Source>
void PermuteRows(PlaneView<float> plane, Index rows, Index cols, Source source) {
  for (Index start = 0; start < rows; ++start) {
    // Reaching a row below `start` means that this cycle has been moved already; moving it again
    // would scramble it.
    Index next = source(start);
    while (next > start) next = source(next);
    if (next < start) continue;
    ForEachRun(cols, [&](Index left, Index count) {
      Run<float> saved;
      std::copy_n(&plane(start, left), count, saved.data());
      Index y = start;
      // For 6 rows in the forward order, the cycle from row 1 copies 2 to 1, 4 to 2 and 3 to 4,
      // and the saved row 1 ends in row 3.
      for (; source(y) != start; y = source(y)) std::copy_n(&plane(source(y), left), count, &plane(y, left));
      std::copy_n(saved.data(), count, &plane(y, left));
    });
  }
}

}  // namespace

void WaveletForwardRows32(PlaneView<float> plane, AreaSize size, std::span<float> scratch) {
  const Index half = size.fCols / 2;
  // Without a pair of samples, the end steps of the lifting would read and write outside the
  // bands.
  if (half == 0) return;
  for (Index y = 0; y < size.fRows; ++y) {
    float* low = plane.Row(y);
    float* high = low + half;
    std::copy_n(low, 2 * half, scratch.data());
    ForEachColumn(half, [=](Index x) {
      low[x] = scratch[2 * x];
      high[x] = scratch[2 * x + 1];
    });
    LiftHighBand(low, high, half, kPredict);
    LiftLowBand(low, high, half, kUpdate);
  }
}

void WaveletForwardColumns32(PlaneView<float> plane, AreaSize size) {
  const Index half = size.fRows / 2;
  LiftRows(plane, 2 * half, size.fCols, 1, kPredict);
  LiftRows(plane, 2 * half, size.fCols, 0, kUpdate);
  PermuteRows(plane, 2 * half, size.fCols, [=](Index y) { return y < half ? 2 * y : 2 * (y - half) + 1; });
}

void WaveletInverseColumns32(PlaneView<float> plane, AreaSize size) {
  const Index half = size.fRows / 2;
  // Interleaves the bands again, so that each row lies between its neighbours of the other band
  // before `LiftRows` runs.
  PermuteRows(plane, 2 * half, size.fCols, [=](Index y) { return y / 2 + y % 2 * half; });
  LiftRows(plane, 2 * half, size.fCols, 0, -kUpdate);
  LiftRows(plane, 2 * half, size.fCols, 1, -kPredict);
}

void WaveletInverseRows32(PlaneView<float> plane, AreaSize size, std::span<float> scratch, bool clamp) {
  const Index half = size.fCols / 2;
  if (half == 0) return;
  float* low = scratch.data();
  float* high = low + half;
  for (Index y = 0; y < size.fRows; ++y) {
    float* row = plane.Row(y);
    // Copies both bands at once, so `high` already points at the second. Lifting happens in the
    // scratch line, leaving the row free to be overwritten.
    std::copy_n(row, 2 * half, low);
    LiftLowBand(low, high, half, -kUpdate);
    LiftHighBand(low, high, half, -kPredict);
    ForEachColumn(half, [=](Index x) {
      row[2 * x] = low[x];
      row[2 * x + 1] = high[x];
    });
    // Limiting is not reversible and belongs after the last inverse pass. It covers whole pairs,
    // so the last sample of an odd line is not limited.
    if (clamp) ForEachColumn(2 * half, [=](Index x) { row[x] = Clamp01NanHigh(row[x]); });
  }
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(WaveletKernels) {
  KERNEL_FORM(WaveletForwardRows32, kAVX, kAVX2);
  KERNEL_FORM(WaveletForwardColumns32, kAVX, kAVX2);
  KERNEL_FORM(WaveletInverseColumns32, kAVX, kAVX2);
  KERNEL_FORM(WaveletInverseRows32, kAVX, kAVX2);
}
