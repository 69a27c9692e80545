/*
 * Averages samples whose local sharpness is low over a disc, by way of running sums along each
 * row. With these, a row of the disc costs one subtraction however wide it is. The sums are made
 * once per call, when the first sample needs them.
 */
#include "stages/sharpen/disc_blur.h"

#include <cmath>

#include "kernels/exp2.h"

namespace {

/// Each entry is the sum of the samples to its left.
zv_tile_plane<int32_t> RowSums(zv_pipe_worker& worker, const zv_tile_plane<int16_t>& src, const dng_rect& area) {
  // The extra column holds the total of the whole row, which a disc touching the right border
  // reads.
  const zv_tile_plane<int32_t> sums(worker, {area.t, area.l, area.b, area.r + 1});
  for (uint32_t row = 0; row < area.H(); ++row) {
    const int16_t* samples = src(area).Row(row);
    int32_t* sum = sums(area).Row(row);
    sum[0] = 0;
    for (uint32_t col = 0; col < area.W(); ++col) sum[col + 1] = sum[col] + samples[col];
  }
  return sums;
}

int16_t DiscMean(PlaneView<const int32_t> sums, int32_t squaredRadius) {
  // The reach only shrinks as the rows move away from the centre. For a squared radius of 5, the
  // middle row and the rows at distance 1 take 5 samples each, those at distance 2 take 3: 21 in
  // all.
  auto reach = static_cast<int32_t>(std::sqrt(static_cast<float>(squaredRadius)));
  int32_t sum = sums(0, reach + 1) - sums(0, -reach), count = 2 * reach + 1;
  for (int32_t dy = 1; dy * dy <= squaredRadius; ++dy) {
    while (dy * dy + reach * reach > squaredRadius) --reach;
    for (const int32_t row : {-dy, dy}) sum += sums(row, reach + 1) - sums(row, -reach);
    count += 2 * (2 * reach + 1);
  }
  return RoundTo<int16_t>(static_cast<double>(sum) / count);
}

}  // namespace

void LocalSharpnessDiscBlur16(zv_pipe_worker& worker, const zv_tile_plane<int16_t>& src,
                              PlaneView<const float> sharpness, PlaneView<int16_t> dst, const dng_rect& area,
                              float maxRadius) {
  const zv_pipe_scratch_mark mark(worker);
  PlaneView<const int32_t> sums;
  for (uint32_t row = 0; row < area.H(); ++row) {
    for (uint32_t col = 0; col < area.W(); ++col) {
      // Written as a negation so that a NaN is skipped too.
      if (!(sharpness(row, col) < kBlurringSharpness)) continue;
      if (!sums) sums = RowSums(worker, src, area.Padded(CeilTo<int32_t>(maxRadius)))(area);
      // The share scales the disc's area, not its radius: a sharpness of -1.5 gives 1 - 2^-1 =
      // 0.5, half the largest disc.
      const float share = Clamp01(1 - FastExp2(sharpness(row, col)) * FastExp2(-kBlurringSharpness));
      dst(row, col) = DiscMean(sums.At(row, col), static_cast<int32_t>(Square(maxRadius) * share));
    }
  }
}
