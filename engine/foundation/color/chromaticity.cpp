/*
 * Converts between XYZ, xy chromaticities and a temperature with a tint. Both temperature
 * conversions work in CIE 1960 uv by Robertson's method: they pick two neighbouring isotherms,
 * blend their origins and directions by a weight, and measure the tint along the blended
 * direction. They are meant as inverses, so a change to the blending or the tint scale must be
 * made in both.
 */
#include "foundation/color/chromaticity.h"

#include <cmath>
#include <iterator>

#include "foundation/core/scalar.h"

namespace {

// Mireds are a million divided by kelvin, so 5000 K is 200 mireds.
constexpr double kMiredsTimesKelvin = 1e6;
// Negative because isotherm directions point towards greater u, away from green. A tint of 30 lies
// 0.01 against the direction.
constexpr double kTintPerUV = -3000;

/// A point or a direction in CIE 1960 uv.
struct UV {
  double u;
  double v;
};

UV Mix(UV a, UV b, double weightOfA) {
  return {a.u * weightOfA + b.u * (1 - weightOfA), a.v * weightOfA + b.v * (1 - weightOfA)};
}

UV UnitLength(UV direction) {
  const double length = std::hypot(direction.u, direction.v);
  return {direction.u / length, direction.v / length};
}

/// The line of colours that share a correlated temperature, crossing the black-body locus at `origin`.
struct Isotherm {
  double mireds;
  UV origin;
  double slope;

  UV Direction() const { return UnitLength({1, slope}); }

  /// Positive on the side of lower temperatures.
  double DistanceTo(UV point) const {
    // The cross product with a unit vector, hence the signed distance from the line in uv units.
    const UV direction = Direction();
    return (point.v - origin.v) * direction.u - (point.u - origin.u) * direction.v;
  }
};

// Robertson's table.
// clang-format off
constexpr Isotherm kIsotherms[] = {
    {0, {0.18006, 0.26352}, -0.24341},
    {10, {0.18066, 0.26589}, -0.25479},
    {20, {0.18133, 0.26846}, -0.26876},
    {30, {0.18208, 0.27119}, -0.28539},
    {40, {0.18293, 0.27407}, -0.30470},
    {50, {0.18388, 0.27709}, -0.32675},
    {60, {0.18494, 0.28021}, -0.35156},
    {70, {0.18611, 0.28342}, -0.37915},
    {80, {0.18740, 0.28668}, -0.40955},
    {90, {0.18880, 0.28997}, -0.44278},
    {100, {0.19032, 0.29326}, -0.47888},
    {125, {0.19462, 0.30141}, -0.58204},
    {150, {0.19962, 0.30921}, -0.70471},
    {175, {0.20525, 0.31647}, -0.84901},
    {200, {0.21142, 0.32312}, -1.0182},
    {225, {0.21807, 0.32909}, -1.2168},
    {250, {0.22511, 0.33439}, -1.4512},
    {275, {0.23247, 0.33904}, -1.7298},
    {300, {0.24010, 0.34308}, -2.0637},
    {325, {0.24702, 0.34655}, -2.4681},
    {350, {0.25591, 0.34951}, -2.9641},
    {375, {0.26400, 0.35200}, -3.5814},
    {400, {0.27218, 0.35407}, -4.3633},
    {425, {0.28039, 0.35577}, -5.3762},
    {450, {0.28863, 0.35714}, -6.7262},
    {475, {0.29685, 0.35823}, -8.5955},
    {500, {0.30505, 0.35907}, -11.324},
    {525, {0.31320, 0.35968}, -15.628},
    {550, {0.32129, 0.36011}, -23.325},
    {575, {0.32931, 0.36038}, -40.770},
    {600, {0.33724, 0.36051}, -116.45},
};
// clang-format on
constexpr size_t kLastIsotherm = std::size(kIsotherms) - 1;

}  // namespace

dng_vector_3 PCStoXYZ() { return XYtoXYZ(D50_xy()); }

dng_xy_coord XYZtoXY(const dng_vector_3& xyz) {
  const double sum = xyz[0] + xyz[1] + xyz[2];
  return sum > 0 ? dng_xy_coord{xyz[0] / sum, xyz[1] / sum} : D50_xy();
}

dng_vector_3 XYtoXYZ(dng_xy_coord xy) {
  // The lower limit keeps y above zero for the divisions below.
  constexpr double kLowest = 0.000001, kHighest = 0.999999;
  double x = Clamp(xy.x, kLowest, kHighest);
  double y = Clamp(xy.y, kLowest, kHighest);
  // Scaling both keeps their ratio: (0.8, 0.6) becomes about (0.571, 0.429), which leaves Z just
  // above zero.
  if (x + y > kHighest) {
    const double scale = kHighest / (x + y);
    x *= scale;
    y *= scale;
  }
  return {x / y, 1, (1 - x - y) / y};
}

TemperatureTint XYToTemperatureTint(dng_xy_coord xy) {
  // The usual uv formulas with numerator and denominator halved. D50 comes to about (0.2092,
  // 0.3254).
  const double denominator = 1.5 - xy.x + 6 * xy.y;
  const UV point{2 * xy.x / denominator, 3 * xy.y / denominator};

  // Stops at the first isotherm that does not have the point on its cooler side, or at the last
  // one.
  size_t index = 1;
  while (index < kLastIsotherm && kIsotherms[index].DistanceTo(point) > 0) ++index;
  const Isotherm& hotter = kIsotherms[index - 1];
  const Isotherm& cooler = kIsotherms[index];

  // Zero for a point beyond the last isotherm, which holds the result at 600 mireds, about 1667 K.
  const double toCooler = std::fmax(0.0, -cooler.DistanceTo(point));
  // In the first interval the weight 0 selects the isotherm of 10 mireds, so the result is at most
  // 100000 K and never divides by 0 mireds. In later intervals the search has shown the distance
  // to the hotter line to be positive, so the sum is not zero.
  const double weight = index == 1 ? 0 : toCooler / (hotter.DistanceTo(point) + toCooler);
  const UV origin = Mix(hotter.origin, cooler.origin, weight);
  const UV direction = UnitLength(Mix(hotter.Direction(), cooler.Direction(), weight));
  return {kMiredsTimesKelvin / Lerp(cooler.mireds, hotter.mireds, weight),
          ((point.u - origin.u) * direction.u + (point.v - origin.v) * direction.v) * kTintPerUV};
}

dng_xy_coord TemperatureTintToXY(double temperature, double tint) {
  const double mireds = kMiredsTimesKelvin / temperature;
  // For 5000 K the search passes the entry of 200 mireds and stops at 225. The weight is then (225
  // - 200) / 25 = 1, which takes the 200 entry alone.
  size_t index = 1;
  while (index < kLastIsotherm && mireds >= kIsotherms[index].mireds) ++index;
  const Isotherm& hotter = kIsotherms[index - 1];
  const Isotherm& cooler = kIsotherms[index];

  // Below about 1667 K the weight turns negative and the last pair is extended in a straight line.
  const double weight = (cooler.mireds - mireds) / (cooler.mireds - hotter.mireds);
  const UV origin = Mix(hotter.origin, cooler.origin, weight);
  const UV direction = UnitLength(Mix(hotter.Direction(), cooler.Direction(), weight));
  const double u = origin.u + direction.u * tint / kTintPerUV;
  const double v = origin.v + direction.v * tint / kTintPerUV;
  // The inverse of the uv formulas in XYToTemperatureTint.
  return {1.5 * u / (u - 4 * v + 2), v / (u - 4 * v + 2)};
}
