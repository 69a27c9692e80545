/*
 * Does the double-precision arithmetic on XYZ triples and affine 3x4 matrices with which colour
 * spaces are described. Matrices act on column vectors and add their offset last, and both
 * composition and inversion carry that offset along. White adaptation is built from these same
 * operations, while colorants come from chromaticities by ratios of triangle areas. No state is
 * kept between calls, and input without a usable solution comes back as an empty optional or
 * false.
 */
#include "color/core/colorimetry.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"

namespace {

constexpr double kTiny = 1e-6;

// Below this share of the white, L* is a straight line of this slope.
constexpr double kLightnessKnee = 216.0 / 24389;
constexpr double kLightnessSlope = 24389.0 / 27;

constexpr HuxMatrix34 kBradford = {{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};

/// Twice the signed area.
double TriangleArea(dng_xy_coord a, dng_xy_coord b, dng_xy_coord c) {
  // Positive for clockwise corners: (0, 0), (0, 1), (1, 0) give 1. The sign cancels in a ratio of
  // two areas that go round the same way.
  return (b.x - c.x) * a.y - (a.x - c.x) * b.y + (a.x - b.x) * c.y;
}

bool Near(const HuxTriple& a, const HuxTriple& b, double tolerance) {
  return std::ranges::equal(a, b, [=](double x, double y) { return std::abs(x - y) < tolerance; });
}

}  // namespace

HuxMatrix34 Matrix34OfColumns(const std::array<HuxTriple, 3>& columns) {
  HuxMatrix34 matrix{};
  for (size_t i = 0; i < 3; ++i) matrix[i] = {columns[0][i], columns[1][i], columns[2][i], 0};
  return matrix;
}

HuxTriple ApplyMatrix34(const HuxMatrix34& matrix, const HuxTriple& point) {
  HuxTriple result;
  for (size_t i = 0; i < 3; ++i) {
    const auto& row = matrix[i];
    result[i] = row[0] * point[0] + row[1] * point[1] + row[2] * point[2] + row[kOffsetColumn];
  }
  return result;
}

HuxMatrix34 MultiplyMatrix34(const HuxMatrix34& a, const HuxMatrix34& b) {
  HuxMatrix34 product;
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 4; ++j) product[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    // The loop has already put b's offset through a's coefficients, so only a's own is left to
    // add: 3x + 4 followed by 2x + 1 gives 6x + 9.
    product[i][kOffsetColumn] += a[i][kOffsetColumn];
  }
  return product;
}

std::optional<HuxMatrix34> InvertMatrix34(const HuxMatrix34& m) {
  // Taking the indices cyclically builds the alternating sign into the order of the products, so
  // no separate factor of -1 is needed.
  const auto cofactor = [&m](size_t i, size_t j) {
    const size_t i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
    return m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1];
  };
  const double determinant = m[0][0] * cofactor(0, 0) + m[0][1] * cofactor(0, 1) + m[0][2] * cofactor(0, 2);
  // Written as a negated comparison so that a NaN determinant is refused too.
  if (!(std::abs(determinant) > kTiny)) return std::nullopt;

  HuxMatrix34 inverse{};
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) {
      inverse[i][j] = cofactor(j, i) / determinant;
      // The offset is undone after the coefficients, so it becomes minus the inverse times the old
      // one: 2x + 3 inverts to 0.5x - 1.5.
      inverse[i][kOffsetColumn] -= inverse[i][j] * m[j][kOffsetColumn];
    }
  }
  return inverse;
}

std::optional<HuxMatrix34> BradfordAdaptationMatrix(const HuxTriple& srcWhite, const HuxTriple& dstWhite) {
  const HuxTriple src = ApplyMatrix34(kBradford, srcWhite);
  const HuxTriple dst = ApplyMatrix34(kBradford, dstWhite);
  HuxTriple gains;
  for (size_t i = 0; i < 3; ++i) {
    if (!(src[i] > 0 && dst[i] > 0)) return std::nullopt;
    gains[i] = dst[i] / src[i];
  }
  // Reads from right to left: into cone responses, scaled there, and back. The dereference holds
  // because the determinant of kBradford is about 1.79.
  return MultiplyMatrix34(*InvertMatrix34(kBradford), MultiplyMatrix34(DiagonalMatrix34(gains), kBradford));
}

void QuantizeMatrixRows(HuxMatrix34& matrix, double steps) {
  for (auto& row : matrix) {
    double carry = 0;
    // With 10 steps, an offset of 0 and 0.34, 0.33, 0.33 become 0, 0.3, 0.4, 0.3, which still sum
    // to 1; rounded separately they would give 0.9.
    for (double* value : {&row[kOffsetColumn], &row[0], &row[1], &row[2]}) {
      const double wanted = *value + carry;
      *value = std::round(wanted * steps) / steps;
      carry = wanted - *value;
    }
  }
}

bool ScaleRowsToWhite(HuxMatrix34& matrix, const HuxTriple& white, double tolerance) {
  constexpr double kMinRowSum = 0.1;
  // Works on a copy, since a later row may fail after earlier ones have been scaled.
  HuxMatrix34 scaled = matrix;
  for (size_t i = 0; i < 3; ++i) {
    auto& row = scaled[i];
    const double sum = row[0] + row[1] + row[2];
    const double ratio = (white[i] - row[kOffsetColumn]) / sum;
    if (!(sum > kMinRowSum && std::abs(ratio - 1) <= tolerance)) return false;
    for (size_t j = 0; j < 3; ++j) row[j] *= ratio;
  }
  matrix = scaled;
  return true;
}

void ProjectOntoSegment(std::span<const HuxTriple> points, std::span<double> positions) {
  const auto along = [&](const HuxTriple& point) {
    double sum = 0;
    for (size_t i = 0; i < 3; ++i) sum += (point[i] - points.front()[i]) * (points.back()[i] - points.front()[i]);
    return sum;
  };
  // The squared length of the segment. It is 0 when both ends coincide, and then every position is
  // 0. From (0, 0, 0) to (2, 0, 0), the point (1, 5, 0) gives 2 / 4 = 0.5.
  const double whole = along(points.back());
  for (size_t k = 0; k < points.size(); ++k) positions[k] = whole == 0 ? 0 : Clamp01(along(points[k]) / whole);
}

double LightnessFromRelative(double relative) {
  // Both branches give 8 at the knee, so the curve has no jump there, and the inverse switches at
  // that same 8.
  if (std::abs(relative) < kLightnessKnee) return kLightnessSlope * relative;
  return std::copysign(116 * std::cbrt(std::abs(relative)) - 16, relative);
}

double RelativeFromLightness(double lightness) {
  if (std::abs(lightness) <= kLightnessKnee * kLightnessSlope) return lightness / kLightnessSlope;
  const double root = (std::abs(lightness) + 16) / 116;
  return std::copysign(root * root * root, lightness);
}

std::optional<HuxColorants> PrimariesToColorants(const HuxRGBDisplayDesc& display) {
  const std::array primaries = {display.fRed, display.fGreen, display.fBlue};
  // Including the white's y here scales the weights so that the summed white gets a Y of 1.
  const double whole = TriangleArea(primaries[0], primaries[1], primaries[2]) * display.fWhite.y;
  if (!(std::abs(whole) >= kTiny)) return std::nullopt;

  HuxColorants colorants = {.fGammas = {display.fGamma, display.fGamma, display.fGamma}};
  for (size_t k = 0; k < 3; ++k) {
    const auto [x, y] = primaries[k];
    if (!(y >= kTiny)) return std::nullopt;
    // The white is the centre of gravity of the primaries, each weighing X + Y + Z.
    const double weight = TriangleArea(display.fWhite, primaries[(k + 1) % 3], primaries[(k + 2) % 3]) / whole;
    colorants.fPrimaries[k] = {x * weight, y * weight, (1 - x - y) * weight};
    for (size_t i = 0; i < 3; ++i) colorants.fWhite[i] += colorants.fPrimaries[k][i];
  }
  return colorants;
}

bool ColorantsNearlyEqual(const HuxColorants& a, const HuxColorants& b) {
  constexpr double kGammaTolerance = 0.005;
  const auto nearXYZ = [](const HuxTriple& x, const HuxTriple& y) { return Near(x, y, 0.001); };
  return Near(a.fGammas, b.fGammas, kGammaTolerance) && std::ranges::equal(a.fPrimaries, b.fPrimaries, nearXYZ) &&
         nearXYZ(a.fWhite, b.fWhite) && nearXYZ(a.fBlack, b.fBlack);
}
