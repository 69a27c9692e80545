/*
 * Repairs raw Bayer samples before their colours are interpolated: it replaces hot and cold
 * samples, applies gains, and evens out the two kinds of green, those in even rows and those in
 * odd rows. For the greens, GreenImbalance32 measures their difference, the two diagonal filters
 * can split it into a smooth part and detail, and GreenBalanceCorrect32 takes that detail and
 * removes the smooth part. Neighbours are read from the source and results go to a separate
 * destination, except in the gain kernels, which work in place. The phase arguments must match the
 * area's first sample, since they decide which columns are treated as green.
 */
#include "kernels/mosaic/bayer_repair.h"

#include <algorithm>

#include "kernels/filter/rank.h"
#include "kernels/support/level.h"
#include "kernels/support/scalar.h"
#include "kernels/support/stencil.h"

namespace KERNEL_NAMESPACE {
namespace {

using Four = std::array<uint16_t, 4>;

// Two samples away along a row or a column, the pattern repeats, so these share the centre's
// colour at any site.
template <typename View>
Four Cross(const View& s) {
  return {s(-2, 0), s(0, -2), s(0, 2), s(2, 0)};
}

// A distance of 1 stays on one colour only from a green site; red and blue need 2.
template <typename View>
Four Corners(const View& s, Index distance) {
  return {s(-distance, -distance), s(-distance, distance), s(distance, -distance), s(distance, distance)};
}

int32_t Lowest(const Four& v) { return Min(Min(v[0], v[1]), Min(v[2], v[3])); }
int32_t Highest(const Four& v) { return Max(Max(v[0], v[1]), Max(v[2], v[3])); }

struct OutlierTest {
  int32_t fHot;
  int32_t fCold;

  /// 1 for a sample that is hot beside these neighbours, -1 for a cold one, else 0.
  int32_t operator()(int32_t level, const Four& neighbours) const {
    // Levels are widened to 32 bits, so `level - fHot` may go below 0 without wrapping. Both tests
    // are strict: with neighbours up to 120 and fHot = 50, a level of 170 passes and 171 is hot.
    return (Highest(neighbours) < level - fHot) - (level + fCold < Lowest(neighbours));
  }
};

/// The value for a sample that stands out from the cross of its neighbours in the direction `sign`.
template <typename View>
uint16_t RepairBayerHotPixel16(const View& s, bool isGreen, int32_t sign, OutlierTest test) {
  const uint16_t level = s(0, 0);
  const Four cross = Cross(s);
  const Four corners = Corners(s, isGreen ? 1 : 2);
  // The caller has tested only the cross. The corners must agree in the same direction, or a thin
  // line through the sample would count as a defect.
  if (test(level, corners) != sign) return level;

  // `sides` and `ends` are the usual levels of the samples beside the centre and of those above
  // and below it, which have other colours than the centre.
  const int32_t sides = Median6_16({s(-2, -1), s(-2, 1), s(0, -1), s(0, 1), s(2, -1), s(2, 1)});
  const int32_t ends = Median6_16({s(-1, -2), s(-1, 0), s(-1, 2), s(1, -2), s(1, 0), s(1, 2)});
  const int32_t own =
      Median9_16({level, cross[0], cross[1], cross[2], cross[3], corners[0], corners[1], corners[2], corners[3]});
  const int32_t otherColorsRise = SumOfCross(s) - 2 * sides - 2 * ends;
  // Real detail shows in the other colours as well. If a sample is 800 above the median of its own
  // colour, it is kept when its four direct neighbours together rise at least 600 above their
  // medians. Multiplying by `sign` makes the same comparison serve cold samples.
  if (sign * otherColorsRise >= sign * RoundShift(3 * (level - own), 2)) return level;

  const Four& nearest = isGreen ? corners : cross;
  // A hot sample comes down to the highest of its nearest neighbours, a cold one goes up to the
  // lowest.
  return static_cast<uint16_t>(Clamp<int32_t>(level, Lowest(nearest), Highest(nearest)));
}

uint16_t ApplyGain(uint16_t level, const GainPair& gains, size_t which) {
  // The gain is fixed point with fShift fraction bits, and adding half of the last place rounds to
  // nearest: a gain of 3 with a shift of 1 takes 5 to (15 + 1) >> 1 = 8. The shift must be at
  // least 1.
  const uint32_t scaled = (level * gains.fGains[which] + (1u << (gains.fShift - 1))) >> gains.fShift;
  // Without fSaturate, the conversion keeps just the low 16 bits.
  return static_cast<uint16_t>(Min<uint32_t>(scaled, gains.fSaturate ? kMaxLevel : UINT32_MAX));
}

bool IsEvenRow(Index y, BayerPhase phase) { return (y % 2 == 0) == phase.fFirstRowIsEven; }

/// Stores `combine(old, filtered)` at the green samples.
template <typename Combine>
void FilterDiagonal(PlaneView<const float> src, PlaneView<float> dst, AreaSize size, std::span<const float> taps,
                    bool firstIsGreen, Index step, Combine combine) {
  ForEachRun(size, [&](Index y, Index left, Index count) {
    const Index first = FirstSite(y, firstIsGreen);
    // Counts the columns first, first + 2 and so on below `count`: 5 columns hold 3 sites from
    // column 0 and 2 from column 1. Applying the row's parity to each run relies on runs that
    // start at even columns.
    const Index sites = (count - first + 1) / 2;
    const float* centre = &src(y, left + first);
    float* to = &dst(y, left + first);
    Run<float> sums;
    // The first tap weighs the centre and each further one a pair of samples on opposite sides, so
    // the list must not be empty. Diagonal steps from a green sample meet only greens.
    ForEachColumn(sites, [=, &sums, tap = taps[0]](Index i) { sums[i] = tap * centre[2 * i]; });
    for (Index k = 1; k < std::ssize(taps); ++k) {
      ForEachColumn(sites, [=, &sums, tap = taps[k]](Index i) {
        sums[i] += tap * (centre[2 * i - k * step] + centre[2 * i + k * step]);
      });
    }
    ForEachColumn(sites, [=, &sums](Index i) { to[2 * i] = combine(to[2 * i], sums[i]); });
  });
}

}  // namespace

void BayerHotPixel16(RowWindow<uint16_t, 5> src, uint16_t* dst, uint32_t count, bool firstIsGreen,
                     uint16_t hotThreshold, uint16_t coldThreshold) {
  const OutlierTest test{hotThreshold, coldThreshold};
  std::copy_n(src.Row(0), count, dst);
  ForEachRun(count, [&](Index left, Index length) {
    // The cross has the sample's colour whatever that is, and it rules out nearly every sample.
    Run<int16_t> signs;
    // Collected with OR because a sum of 1 and -1 could cancel; a run without outliers skips the
    // slow loop.
    int16_t any = 0;
    ForEachColumn(length, [=, &signs, &any](Index x) {
      signs[x] = static_cast<int16_t>(test(src(0, left + x), Cross(Around(src, left + x))));
      any |= signs[x];
    });
    for (Index x = left; any && x < left + length; ++x) {
      if (signs[x - left] == 0) continue;
      // Reads the untouched source, so one repair does not influence the next.
      dst[x] = RepairBayerHotPixel16(Around(src, x), (x % 2 == 0) == firstIsGreen, signs[x - left], test);
    }
  });
}

void CFAPairGains16(uint16_t* samples, uint32_t count, const GainPair& gains) {
  for (const Index k : {0, 1})
    ForEverySecondColumn(count, k, [=](Index x) { samples[x] = ApplyGain(samples[x], gains, k); });
}

void ScaleTwoRows16(std::array<uint16_t*, 2> rows, uint32_t count, const GainPair& gains) {
  for (const Index k : {0, 1})
    ForEachColumn(count, [=, row = rows[k]](Index x) { row[x] = ApplyGain(row[x], gains, k); });
}

void GreenImbalance32(PlaneView<const float> cfa, PlaneView<float> imbalance, AreaSize size, BayerPhase phase) {
  ForEachSite(size, phase.fFirstIsGreen, [=](Index y, Index x) {
    // The diagonal neighbours of a green are greens of the other kind. Flipping the sign by row
    // makes every site report odd minus even: with even greens at 0.50 and odd ones at 0.52, both
    // kinds give 0.02.
    imbalance(y, x) = (IsEvenRow(y, phase) ? 1.0f : -1.0f) * (0.25f * SumOfDiagonals(cfa.At(y, x)) - cfa(y, x));
  });
}

void DiagonalSymmetricFilter32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size,
                               std::span<const float> taps, bool firstIsGreen) {
  FilterDiagonal(src, dst, size, taps, firstIsGreen, src.fRowStep + 1, [](float, float filtered) { return filtered; });
}

void AntiDiagonalSymmetricFilter32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size,
                                   std::span<const float> taps, bool firstIsGreen) {
  // Subtracts the filtered value from what `dst` already holds, so `dst` must be filled
  // beforehand. If it holds the imbalance and `src` its diagonally filtered form, the detail
  // remains.
  FilterDiagonal(src, dst, size, taps, firstIsGreen, src.fRowStep - 1,
                 [](float old, float filtered) { return old - filtered; });
}

void GreenBalanceCorrect32(PlaneView<const float> cfa, PlaneView<const float> detail, PlaneView<float> dst,
                           AreaSize size, BayerPhase phase, const GreenBalanceLimits& limits) {
  for (Index y = 0; y < size.fRows; ++y) {
    const bool even = IsEvenRow(y, phase);
    const float detailShare = even ? -0.5f : 0.5f;
    const float low = even ? limits.fEvenLow : limits.fOddLow;
    const float high = even ? limits.fEvenHigh : limits.fOddHigh;
    ForEverySecondColumn(size.fCols, FirstSite(y, phase.fFirstIsGreen), [=](Index x) {
      const float level = cfa(y, x);
      // Equals half the gap to the diagonal mean, less the detail's share, whose sign follows the
      // row as in GreenImbalance32. Without detail, greens of 0.50 and 0.52 move by 0.01 each and
      // meet at 0.51.
      const float change = 0.125f * SumOfDiagonals(cfa.At(y, x)) + 0.5f * level + detailShare * detail(y, x) - level;
      dst(y, x) = Clamp01NanHigh(level + ClampNanHigh(change, low, high));
    });
  }
}

void SoftDiagonalSmooth32(RowWindow<float, 3> src, float* dst, uint32_t count, float limit, bool firstIsGreen) {
  std::copy_n(src.Row(0), count, dst);
  ForEverySecondColumn(count, !firstIsGreen, [=](Index x) {
    // Half the way to the diagonal mean, held to twice the limit, where the curve below levels
    // out.
    const float pull = Clamp(0.125f * (SumOfDiagonals(Around(src, x)) - 4 * src(0, x)), -2 * limit, 2 * limit);
    // Small pulls pass almost whole and the largest moves the sample by exactly the limit: with a
    // limit of 0.01, a pull of 0.01 moves it by 0.0075 and one of 0.02 by 0.01. The limit must be
    // above 0, as it divides.
    const float moved = src(0, x) + pull - pull * std::abs(pull) / (4 * limit);
    dst[x] = pull > 0 ? Min(moved, 1.0f) : Max(moved, 0.0f);
  });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(BayerRepairKernels) {
  KERNEL_FORM(ScaleTwoRows16, kAVX, kAVX2);
  KERNEL_FORM(BayerHotPixel16, kAVX, kAVX2);
  KERNEL_FORM(CFAPairGains16, kAVX);
  KERNEL_FORM(AntiDiagonalSymmetricFilter32, kAVX);
  KERNEL_FORM(GreenBalanceCorrect32, kAVX2);
  KERNEL_FORM(SoftDiagonalSmooth32, kAVX, kAVX2);
  KERNEL_FORM(GreenImbalance32, kAVX2);
  KERNEL_FORM(DiagonalSymmetricFilter32, kAVX2);
}
