/*
 * Interpolates a mosaic whose odd columns lie half a row lower, where odd columns share one colour
 * and even columns alternate between two others. Defects are repaired first, then the odd columns'
 * colour is estimated at even columns along both diagonals and refined. Each estimate yields a
 * full colour candidate, which is turned into luma and chroma, judged for evenness and blended by
 * the votes. The row split then doubles the rows, and the smoothing and sharpening filters work on
 * plain planes. Because of the stagger, the nearest diagonal neighbours of an even column are in
 * rows -1 and 0, those of an odd column in rows 0 and 1.
 */
#include "kernels/mosaic/staggered.h"

#include <algorithm>

#include "kernels/support/defects.h"
#include "kernels/support/level.h"
#include "kernels/support/scalar.h"
#include "kernels/support/stencil.h"

namespace KERNEL_NAMESPACE {
namespace {

/// The surroundings of one column of a pair, measured from the pair's even column.
struct DefectPattern {
  // The sample under test: column 0 or 1 of the pair.
  Offset fAt;
  /// The first four are the nearest, and replace a defect.
  Offset fRing[8];
  // The four diagonal neighbours, each with five more samples of its own colour.
  Witness<5> fWitnesses[4];
};

// The first entry serves even columns, the second odd ones. Even-column samples match in colour
// when row plus half the column has the same parity, so that the ring of {0, 0} holds {-1, 2} but
// not {0, 2}. Changed offsets must keep this rule.
constexpr DefectPattern kDefectPatterns[] = {{{0, 0},
                                              {{-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {-2, 0}, {0, -4}, {0, 4}, {2, 0}},
                                              {{{-1, -1}, {{{0, -3}, {-2, 1}, {1, -1}, {0, 1}, {-1, 3}}}},
                                               {{0, 1}, {{{0, -3}, {-1, -1}, {-2, 1}, {1, -1}, {-1, 3}}}},
                                               {{-1, 1}, {{{-2, -1}, {0, 3}, {-1, -3}, {0, -1}, {1, 1}}}},
                                               {{0, -1}, {{{-1, -3}, {1, 1}, {-2, -1}, {-1, 1}, {0, 3}}}}}},
                                             {{0, 1},
                                              {{-1, 1}, {0, -1}, {0, 3}, {1, 1}, {-1, -1}, {-1, 3}, {1, -1}, {1, 3}},
                                              {{{0, 0}, {{{1, -2}, {-1, 2}, {2, 0}, {1, 2}, {0, 4}}}},
                                               {{1, 2}, {{{2, 0}, {0, 4}, {1, -2}, {0, 0}, {-1, 2}}}},
                                               {{0, 2}, {{{-1, 0}, {1, 4}, {0, -2}, {1, 0}, {2, 2}}}},
                                               {{1, 0}, {{{0, -2}, {2, 2}, {-1, 0}, {0, 2}, {1, 4}}}}}}};

template <typename View>
uint16_t Repaired(const View& s, const DefectPattern& pattern) {
  const DefectTest test(s);
  const int32_t sign = test.StandsOut(pattern.fAt, pattern.fRing);
  // A sample that does not stand out, or whose deviation the other colours confirm, is returned as
  // it was.
  if (sign == 0 || test.Confirms(sign, pattern.fWitnesses)) return s(pattern.fAt.fRow, pattern.fAt.fCol);
  int32_t sum = 0;
  for (const Offset at : std::span(pattern.fRing).first(4)) sum += s(at.fRow, at.fCol);
  return static_cast<uint16_t>(RoundShift(sum, 2));
}

// Filters with negative weights can fall below 0 or rise above the maximum. The maximum itself
// must fit 16 bits.
uint16_t ClampToMaximum(int32_t level, int32_t maximum) { return static_cast<uint16_t>(Max(Min(level, maximum), 0)); }

/// The colour that an even column senses and the one that it lacks, each for both estimates.
std::array<uint16_t, 4> ColorsAtEvenColumn(const std::array<ThreeRows, 3>& src, Index x) {
  const auto sensed = Around(src[0], x);
  const auto first = Around(src[1], x);
  const auto second = Around(src[2], x);
  // The added 1 rounds the halving in `lacking`.
  const int32_t sensedRow = sensed(0, 2) + sensed(0, -2) + 1;
  const int32_t sensedColumn = sensed(1, 0) + sensed(-1, 0) + 1;
  const int32_t mixedRow = second(0, 2) + first(0, -2);
  const int32_t firstColumn = first(-1, 0) + first(1, 0);
  const auto lacking = [&](int32_t centre, int32_t row, int32_t column) {
    const bool alongRow = std::abs(2 * centre - firstColumn) > std::abs(2 * centre - mixedRow);
    // Adds to the centre estimate the mean difference between the lacking colour and the estimate
    // at two neighbours. With a centre of 100, sensed neighbours 60 and 64 and estimates of 90
    // there, (200 + 125 - 180) >> 1 gives 72.
    return SaturateLevel((2 * centre + (alongRow ? sensedRow - row : sensedColumn - column)) >> 1);
  };
  return {sensed(0, 0), sensed(0, 0), lacking(first(0, 0), first(0, 2) + first(0, -2), firstColumn),
          lacking(second(0, 0), mixedRow, second(-1, 0) + second(1, 0))};
}

/// The same two colours at the odd column that follows, each along its diagonal.
std::array<uint16_t, 4> ColorsAtOddColumn(const std::array<ThreeRows, 3>& src, Index x) {
  const auto along = [&](Index side, const ThreeRows& estimate) {
    // The two even-column samples on one diagonal share a colour: with side 1 that of the column
    // before, with side -1 that of the column after. So the results keep the order of
    // ColorsAtEvenColumn.
    const auto pair = [&](const ThreeRows& rows) { return rows(0, x - side) + rows(1, x + side); };
    // The odd column's own sample plus the mean colour difference at both ends of the diagonal.
    return SaturateLevel((pair(src[0]) + 2 * src[0](0, x) + 1 - pair(estimate)) >> 1);
  };
  return {along(1, src[1]), along(1, src[2]), along(-1, src[1]), along(-1, src[2])};
}

/// How one candidate differs from its four diagonal neighbours: upper left, lower left, upper right, lower right.
struct Unevenness {
  Unevenness(const ThreeRows* planes, Index x, Index upperRow) {
    Unrolled<4>([&](Index k) {
      const auto difference = [&](const ThreeRows& plane) {
        // k % 2 picks the upper or lower row and k / 2 the left or right column. `upperRow` is -1
        // for even and 0 for odd columns, which keeps the four neighbours nearest in the staggered
        // layout.
        return std::abs(plane(upperRow + k % 2, x + k / 2 * 2 - 1) - plane(0, x));
      };
      fLuma[k] = difference(planes[0]);
      fChroma[k] = (difference(planes[1]) >> 1) + (difference(planes[2]) >> 1);
    });
  }

  int32_t CountWithin(int32_t luma, int32_t chroma) const {
    int32_t count = 0;
    // A neighbour counts only if luma and chroma are both within tolerance. The single & avoids a
    // branch.
    Unrolled<4>([&](Index k) { count += (fLuma[k] <= luma) & (fChroma[k] <= chroma); });
    return count;
  }

  std::array<int32_t, 4> fLuma, fChroma;
};

/// Calls `body(x, odd)` for every column, with the parity as a constant.
template <typename Body>
void ForEachStaggeredColumn(Index count, Body body) {
  ForEverySecondColumn(count, 0, [=](Index x) { body(x, std::false_type()); });
  ForEverySecondColumn(count, 1, [=](Index x) { body(x, std::true_type()); });
}

}  // namespace

void StaggeredDefectRepair16(FiveRows src, uint16_t* dst, uint32_t count) {
  for (Index x = 0; x < count; x += 2) {
    dst[x] = Repaired(Around(src, x), kDefectPatterns[0]);
    // The window stays on the even column, since the pattern's offsets already include the step to
    // the odd one. With an odd count the last pair still writes one sample past it.
    dst[x + 1] = Repaired(Around(src, x), kDefectPatterns[1]);
  }
}

void StaggeredDiagonalEstimates16(ThreeRows src, std::array<uint16_t*, 2> dst, uint32_t count) {
  // Side 1 follows the falling diagonal into the first destination, side -1 the rising one into
  // the second.
  for (const Index side : {1, -1}) {
    uint16_t* to = dst[side < 0];
    std::copy_n(src.Row(0), count, to);
    ForEverySecondColumn(count, 0, [=](Index x) {
      const auto s = Around(src, x);
      // The mean of the two diagonal neighbours plus a quarter of the centre colour's curvature.
      // Neighbours of 100, a centre of 80 and outer samples of 70 give (560 - 140) / 4 = 105.
      to[x] =
          SaturateLevel(RoundShift(2 * (s(0, 0) + s(0, side) + s(-1, -side)) - s(-1, -2 * side) - s(1, 2 * side), 2));
    });
  }
}

void StaggeredDirectionalRefine16(FiveRows src, uint16_t* dst, uint32_t count, int32_t threshold) {
  std::copy_n(src.Row(0), count, dst);
  ForEverySecondColumn(count, 0, [=](Index x) {
    const auto s = Around(src, x);
    const auto apart = [](int32_t a, int32_t b) { return std::abs(a - b); };
    const int32_t centre = s(0, 0);
    // Both directions sum five differences, so their totals can be compared directly.
    const int32_t vertical = apart(s(-1, -1), s(0, -1)) + apart(s(-1, 1), s(0, 1)) + apart(s(-1, 0), s(1, 0)) +
                             apart(s(2, 0), centre) + apart(s(-2, 0), centre);
    const int32_t horizontal = apart(s(0, -1), s(0, 1)) + apart(s(-1, -1), s(-1, 1)) + apart(s(0, -2), s(0, 2)) +
                               apart(s(0, 4), centre) + apart(s(0, -4), centre);
    // The near pair counts double and the far pair is subtracted, a net weight of 2 that completes
    // the centre's 6 to 8. Centre 100, near samples 108 and far ones 104 give (600 + 224) / 8 =
    // 103. In the undecided case the centre comes back unchanged.
    const int32_t alongRow = 2 * (s(0, -2) + s(0, 2)) - s(0, -4) - s(0, 4);
    const int32_t alongColumn = 2 * (s(-1, 0) + s(1, 0)) - s(-2, 0) - s(2, 0);
    const int32_t neighbours = vertical - horizontal > threshold   ? alongRow
                               : horizontal - vertical > threshold ? alongColumn
                                                                   : 2 * centre;
    dst[x] = SaturateLevel(RoundShift(6 * centre + neighbours, 3));
  });
}

void StaggeredColorEstimates16(const std::array<ThreeRows, 3>& src, std::array<uint16_t*, 4> dst, uint32_t count,
                               bool firstColorLeads) {
  ForEachStaggeredColumn(count, [=](Index x, auto odd) {
    const auto colors = odd ? ColorsAtOddColumn(src, x) : ColorsAtEvenColumn(src, x);
    // The two colours take turns from pair to pair.
    const bool inOrder = (x % 4 < 2) == firstColorLeads;
    // k ^ 2 exchanges the two colours but keeps each with its own estimate: 0 with 2 and 1 with 3.
    Unrolled<4>([&](Index k) { dst[k][x] = inOrder ? colors[k] : colors[k ^ 2]; });
  });
}

void RGBToLumaChroma16(std::array<const uint16_t*, 3> rgb, std::array<uint16_t*, 3> dst, uint32_t count) {
  ForEachColumn(count, [=](Index x) {
    const int32_t r = rgb[0][x], g = rgb[1][x], b = rgb[2][x];
    dst[0][x] = static_cast<uint16_t>((r + 2 * g + b) >> 2);
    // Halving makes the difference fit: 0 - 65535 shifts down to -32768 and is stored as 0, while
    // 65535 - 0 becomes 32767 and is stored as 65535.
    dst[1][x] = static_cast<uint16_t>(((r - g) >> 1) + kSignedOffset);
    dst[2][x] = static_cast<uint16_t>(((b - g) >> 1) + kSignedOffset);
  });
}

void StaggeredDirectionVotes16(const std::array<ThreeRows, 6>& src, uint16_t* votes, uint32_t count) {
  constexpr int32_t kUndecided = 4;
  ForEachStaggeredColumn(count, [=](Index x, auto odd) {
    const Unevenness first(&src[0], x, odd ? 0 : -1);
    const Unevenness second(&src[3], x, odd ? 0 : -1);
    // The tolerance is the lesser of what each candidate varies by along its own diagonal.
    const int32_t luma = Min(Max(first.fLuma[1], first.fLuma[2]), Max(second.fLuma[0], second.fLuma[3]));
    const int32_t chroma = Min(Max(first.fChroma[1], first.fChroma[2]), Max(second.fChroma[0], second.fChroma[3]));
    // Each count is 0 to 4, so the vote stays within 0 to 8. If four neighbours agree with the
    // first candidate and one with the second, it is 7.
    votes[x] = static_cast<uint16_t>(kUndecided + first.CountWithin(luma, chroma) - second.CountWithin(luma, chroma));
  });
}

void StaggeredVoteBlend16(std::array<const uint16_t*, 3> first, std::array<const uint16_t*, 3> second, ThreeRows votes,
                          std::array<uint16_t*, 3> dst, uint32_t count) {
  constexpr int32_t kAllSecond = 48;
  constexpr int kBlendBits = 5;
  ForEachStaggeredColumn(count, [=](Index x, auto odd) {
    const auto v = Around(votes, x);
    const Index nearRow = odd ? 1 : -1;
    // The weights total 16, so the sum is 16 times the average vote.
    const int32_t sum = 2 * (2 * v(0, 0) + v(0, -1) + v(0, 1) + v(nearRow, -1) + v(nearRow, 1)) + v(-1, 0) + v(1, 0) +
                        v(0, -2) + v(odd ? 0 : 1, 2);
    // An average of 3 gives 48 and a share of 0, 4 gives 64 and a share of 16, and 5 gives 80 and
    // the full 32. Between them the candidates mix in proportion: 200 and 100 at share 16 make
    // 150.
    const int32_t share = Clamp(sum - kAllSecond, 0, 1 << kBlendBits);
    Unrolled<3>([&](Index k) {
      dst[k][x] = static_cast<uint16_t>(second[k][x] + RoundShift((first[k][x] - second[k][x]) * share, kBlendBits));
    });
  });
}

void StaggeredRowSplit16(ThreeRows src, std::array<uint16_t*, 2> dst, uint32_t count, int32_t maximum) {
  // The sample half a row above or below the one at x.
  const auto between = [=](Index x, Index toward) {
    const auto s = Around(src, x);
    // The four samples nearest the missing position: two beside it at its own height, one above
    // and one below.
    const int32_t near = s(0, -1) + s(0, 0) + s(0, 1) + s(toward, 0);
    const int32_t far = s(0, -2) + s(0, 2) + s(toward, -2) + s(toward, 2) + SumOfDiagonals(s);
    // Sixteen parts near less eight parts far leave a total of 8. Near samples of 100 and far ones
    // of 80 give 120, an overshoot that the clamp bounds.
    return ClampToMaximum(RoundShift(4 * near - far, 3), maximum);
  };
  // Even columns belong to the upper row and odd ones to the lower, so each pair keeps both
  // samples and gains two interpolated ones.
  ForEverySecondColumn(count, 0, [=](Index x) {
    dst[0][x] = src(0, x);
    dst[0][x + 1] = between(x + 1, -1);
    dst[1][x] = between(x, 1);
    dst[1][x + 1] = src(0, x + 1);
  });
}

void Binomial3x3Smooth16(ThreeRows src, uint16_t* dst, uint32_t count) {
  ForEachColumn(count, [=](Index x) {
    const auto s = Around(src, x);
    // The weights 4, 2 and 1 total 16, so the result cannot exceed the largest input and needs no
    // clamp.
    dst[x] = static_cast<uint16_t>(RoundShift(4 * s(0, 0) + 2 * SumOfCross(s) + SumOfDiagonals(s), 4));
  });
}

void LaplacianSharpen16(ThreeRows src, uint16_t* dst, uint32_t count, int32_t maximum) {
  ForEachColumn(count, [=](Index x) {
    // Adds an eighth of the centre's summed differences from its four neighbours: 100 among 80s
    // becomes (1200 - 320) / 8 = 110.
    dst[x] = ClampToMaximum(RoundShift(12 * src(0, x) - SumOfCross(Around(src, x)), 3), maximum);
  });
}

}  // namespace KERNEL_NAMESPACE

// StaggeredDefectRepair16 has no vector form here, so its slot stays portable.
KERNEL_FORMS(StaggeredMosaicKernels) {
  KERNEL_FORM(RGBToLumaChroma16, kAVX2);
  KERNEL_FORM(StaggeredDiagonalEstimates16, kAVX, kAVX2);
  KERNEL_FORM(StaggeredDirectionalRefine16, kAVX, kAVX2);
  KERNEL_FORM(StaggeredColorEstimates16, kAVX, kAVX2);
  KERNEL_FORM(StaggeredDirectionVotes16, kAVX, kAVX2);
  KERNEL_FORM(StaggeredVoteBlend16, kAVX, kAVX2);
  KERNEL_FORM(StaggeredRowSplit16, kAVX2);
  KERNEL_FORM(Binomial3x3Smooth16, kAVX2);
  KERNEL_FORM(LaplacianSharpen16, kAVX2);
}
