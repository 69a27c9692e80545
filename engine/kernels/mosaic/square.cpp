/*
 * Fills in the colours that a 2 x 2 mosaic lacks, row by row in integer arithmetic. The diagonal
 * and the cross step each form two estimates along crossing directions, and FavourSmoother mixes
 * the pair by their gradients. An estimate averages the samples on either side and adds part of
 * the curvature of the colour that is known there. Outlier repair, plane smoothing and four-row
 * interpolation share no state with these steps.
 */
#include "kernels/mosaic/square.h"

#include "kernels/support/defects.h"
#include "kernels/support/level.h"
#include "kernels/support/scalar.h"
#include "kernels/support/stencil.h"

namespace KERNEL_NAMESPACE {
namespace {

// The eight nearest samples of the centre's own colour, which lie two apart in a 2 x 2 mosaic.
constexpr Offset kRing[] = {{0, -2}, {0, 2}, {-2, -2}, {-2, 0}, {-2, 2}, {2, -2}, {2, 0}, {2, 2}};

// Each adjacent sample is paired with the five others of its own colour in the surrounding window,
// so that other colours can show whether an outlier is real detail.
constexpr Witness<5> kWitnesses[] = {{{-1, 0}, {{{-1, -2}, {-1, 2}, {1, -2}, {1, 0}, {1, 2}}}},
                                     {{1, 0}, {{{1, -2}, {1, 2}, {-1, -2}, {-1, 0}, {-1, 2}}}},
                                     {{0, -1}, {{{-2, -1}, {2, -1}, {-2, 1}, {0, 1}, {2, 1}}}},
                                     {{0, 1}, {{{-2, 1}, {2, 1}, {-2, -1}, {0, -1}, {2, -1}}}}};

// The level may leave the 16-bit range until it is saturated. Of the gradient only the magnitude
// counts.
struct Estimate {
  int32_t fLevel;
  int32_t fGradient;
};

/// Five sixths of the estimate with the smaller gradient; the second on a tie.
uint16_t FavourSmoother(Estimate first, Estimate second) {
  // The weights total 256, so equal estimates pass unchanged. Levels 100 and 200 with the first
  // smoother give (21300 + 8600) / 256, about 117.
  constexpr uint16_t kFavoured = 213;
  constexpr uint16_t kOther = 43;
  const uint16_t a = SaturateLevel(first.fLevel);
  const uint16_t b = SaturateLevel(second.fLevel);
  const bool firstWins = std::abs(first.fGradient) < std::abs(second.fGradient);
  return static_cast<uint16_t>(RoundShift((firstWins ? a : b) * kFavoured + (firstWins ? b : a) * kOther, 8));
}

/// Along the diagonal that leaves the row below at the column `side`.
template <typename View>
Estimate AlongDiagonal(const View& s, Index side) {
  // The mean of the centre's colour over a 2 x 2 group of its samples, which puts it exactly where
  // a diagonal neighbour lies.
  const auto quadrant = [&](Index row, Index col) { return (s(0, 0) + s(0, col) + s(row, 0) + s(row, col)) >> 2; };
  const int32_t lower = quadrant(2, 2 * side);
  const int32_t upper = quadrant(-2, -2 * side);
  // Half of the centre's excess over the two quadrant means is added to the neighbours' mean:
  // centre 120, quadrants 100 and neighbours 50 give 60. In the gradient, a slope that both
  // colours share cancels out.
  return {(s(1, side) + ((2 * s(0, 0) - lower - upper) >> 1) + s(-1, -side)) >> 1,
          lower + s(-1, -side) - upper - s(1, side)};
}

}  // namespace

void MosaicOutlierRow16(RowWindow<uint16_t, 5> src, uint16_t* dst, uint32_t count) {
  for (Index x = 0; x < count; ++x) {
    const auto samples = Around(src, x);
    const DefectTest test(samples);
    const int32_t sign = test.StandsOut({0, 0}, kRing);
    dst[x] = sign != 0 && !test.Confirms(sign, kWitnesses) ? RoundShift(SumOfCross(samples, 2), 2) : src(0, x);
  }
}

void MosaicDiagonalRow16(RowWindow<uint16_t, 5> src, uint16_t* dst, uint32_t count) {
  ForEachColumn(count, [=](Index x) {
    dst[x] = FavourSmoother(AlongDiagonal(Around(src, x), -1), AlongDiagonal(Around(src, x), 1));
  });
}

void MosaicCrossRows16(const MosaicCrossRows& src, std::array<uint16_t*, 4> dst, uint32_t count) {
  ForEachColumn(count, [=](Index x) {
    const uint16_t* centre = src.fCentre + x;
    const int32_t verticalCurve = (2 * centre[0] - src.fDown2[x] - src.fUp2[x]) >> 2;
    const int32_t horizontalCurve = (2 * centre[0] - centre[2] - centre[-2]) >> 2;
    const auto complete = [&](const uint16_t* up, const uint16_t* row, const uint16_t* down) {
      return FavourSmoother(
          {(up[x] + verticalCurve + down[x]) >> 1, 2 * (down[x] - up[x]) + src.fDown2[x] - src.fUp2[x]},
          {(row[x - 1] + horizontalCurve + row[x + 1]) >> 1, 2 * (row[x - 1] - row[x + 1]) + centre[2] - centre[-2]});
    };
    // Both estimates use the curvature measured on the centre row.
    const std::array levels{complete(src.fUp1b, src.fCentre, src.fDown1b), centre[0], src.fSecond[x],
                            complete(src.fUp1, src.fSecond, src.fDown1)};
    const uint16_t odd = static_cast<uint16_t>(x) % 2;
    // Multiplying by the parity swaps neighbouring entries without a branch.
    Unrolled<4>([&](Index k) { dst[k][x] = static_cast<uint16_t>(levels[k] + (levels[k ^ 1] - levels[k]) * odd); });
  });
}

void DirectionalSmooth4Planes16(const std::array<RowWindow<uint16_t, 3>, 4>& src, std::array<uint16_t*, 4> dst,
                                uint32_t count, uint32_t threshold) {
  ForEachColumn(count, [=](Index x) {
    std::array<int32_t, 4> centres, columns, rows;
    int32_t verticalCurve = 0, horizontalCurve = 0;
    Unrolled<4>([&](Index k) {
      centres[k] = src[k](0, x);
      columns[k] = src[k](-1, x) + src[k](1, x);
      rows[k] = src[k](0, x - 1) + src[k](0, x + 1);
      // Curvatures are summed with their signs, so planes that bend in opposite ways cancel.
      verticalCurve += columns[k] - 2 * centres[k];
      horizontalCurve += rows[k] - 2 * centres[k];
    });
    const int32_t preference = std::abs(horizontalCurve) - std::abs(verticalCurve);
    const bool undecided = static_cast<uint32_t>(std::abs(preference)) < threshold;
    Unrolled<4>([&](Index k) {
      // The neighbours weigh 4 in either case, as does the centre. Centre 100 with a column sum of
      // 208 gives (416 + 400) / 8 = 102.
      const int32_t neighbours = undecided ? columns[k] + rows[k] : 2 * (preference > 0 ? columns[k] : rows[k]);
      dst[k][x] = static_cast<uint16_t>(RoundShift(neighbours + 4 * centres[k], 3));
    });
  });
}

void FourTapRowInterpolate16(std::array<const uint16_t*, 4> src, uint16_t* dst, uint32_t count,
                             std::array<int32_t, 4> weights) {
  ForEachColumn(count, [=](Index x) {
    int32_t sum = 0;
    Unrolled<4>([&](Index k) { sum += weights[k] * src[k][x]; });
    // Negative outer weights can overshoot: rows 0, 100, 100, 0 weighted -1/16, 9/16, 9/16, -1/16
    // make 112.5, which is held at 100.
    dst[x] = static_cast<uint16_t>(
        Clamp(RoundShift(sum, kWeightBits), Min(src[1][x], src[2][x]), Max(src[1][x], src[2][x])));
  });
}

}  // namespace KERNEL_NAMESPACE

// MosaicOutlierRow16 is not listed, so its slot keeps the portable routine.
KERNEL_FORMS(SquareMosaicKernels) {
  KERNEL_FORM(MosaicDiagonalRow16, kAVX2);
  KERNEL_FORM(MosaicCrossRows16, kAVX, kAVX2);
  KERNEL_FORM(DirectionalSmooth4Planes16, kAVX2);
  KERNEL_FORM(FourTapRowInterpolate16, kAVX, kAVX2);
}
