/*
 * Builds linearisation tables from 257-point tone curves by linear interpolation. A file's own
 * points go straight through InterpolateNikonCurve, while the built-in points pass through it at
 * 12 bits and NikonReferenceTable stretches the result for 14-bit files. Repeats at the end are
 * cut before that stretch, so the length of the 14-bit table follows from the trimmed one.
 */
#include "raw/nikon/curves.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/core/errors.h"

namespace {

constexpr uint32_t kTwelveBits = 12;
constexpr uint32_t kFourteenBits = 14;
constexpr size_t kLeastTableSize = 2;

constexpr std::array<uint16_t, kNikonCurvePoints> MakeReferenceCurve() {
  constexpr uint16_t kKnees[] = {0,    16,   32,   48,   64,   80,   96,   112,  128,  144,  160,
                                 176,  192,  208,  224,  241,  263,  287,  312,  397,  469,  558,
                                 647,  748,  853,  967,  1087, 1217, 1344, 1491, 1634, 1790, 1954,
                                 2116, 2291, 2480, 2662, 2863, 3068, 3280, 3474, 3675, 3879};
  std::array<uint16_t, kNikonCurvePoints> curve{};
  // The 43 listed points then overwrite the start, which leaves points 43 to 256 at 4095.
  std::fill(curve.begin(), curve.end(), 4095);
  std::copy(std::begin(kKnees), std::end(kKnees), curve.begin());
  return curve;
}

constexpr std::array<uint16_t, kNikonCurvePoints> kReferenceCurve = MakeReferenceCurve();

uint16_t Lerp(double low, double high, double fraction) {
  return static_cast<uint16_t>(std::max(0.0, std::round(low * (1 - fraction) + high * fraction)));
}

// One copy of the final value stays. The floor of two entries leaves even a flat curve a pair to
// interpolate between.
void DropRepeatedEnd(std::vector<uint16_t>& table) {
  while (table.size() > kLeastTableSize && table[table.size() - 1] == table[table.size() - 2]) table.pop_back();
}

}  // namespace

std::span<const uint16_t, kNikonCurvePoints> NikonReferenceCurve() { return kReferenceCurve; }

std::vector<uint16_t> InterpolateNikonCurve(std::span<const uint16_t, kNikonCurvePoints> points, uint32_t bits) {
  // With 0 bits the table would have one entry, and the position below would divide by zero.
  Require(bits >= 1 && bits <= 16, "Bad curve size");
  const size_t count = size_t{1} << bits;
  std::vector<uint16_t> table(count);
  for (size_t i = 0; i < count; ++i) {
    // The last point lies beyond the last entry.
    const double x = static_cast<double>(i) * (kNikonCurvePoints - 2) / static_cast<double>(count - 1);
    // At 12 bits entry 4095 gives x = 255, so points 255 and 256 are read with fraction 0.
    const auto k = std::min(static_cast<size_t>(x), size_t{kNikonCurvePoints - 2});
    table[i] = Lerp(points[k], points[k + 1], x - static_cast<double>(k));
  }
  DropRepeatedEnd(table);
  return table;
}

std::vector<uint16_t> NikonReferenceTable(uint32_t bits) {
  Require(bits == kTwelveBits || bits == kFourteenBits, "Bad curve size");
  std::vector<uint16_t> twelve = InterpolateNikonCurve(kReferenceCurve, kTwelveBits);
  if (bits == kTwelveBits) return twelve;

  // The 12-bit table stretched to 14-bit levels, and over four times as many entries, less the two past its end.
  constexpr double kLevelScale = 16383.0 / 4095.0;
  // The reference curve trims to 692 entries, which makes 2766 here.
  const size_t entries = 4 * twelve.size() - 2;
  const size_t lastStart = twelve.size() - 2;
  std::vector<uint16_t> table(entries);
  for (size_t j = 0; j < entries; ++j) {
    const double x = static_cast<double>(j) * 4095.0 / 16383.0;
    auto k = static_cast<size_t>(x);
    double fraction = x - static_cast<double>(k);
    // Entry 2765 falls at x = 691.12, where k + 1 would pass the last index, 691. It takes the
    // last 12-bit value instead, scaled to 16383.
    if (k > lastStart) {
      k = lastStart;
      fraction = 1;
    }
    table[j] = Lerp(twelve[k] * kLevelScale, twelve[k + 1] * kLevelScale, fraction);
  }
  return table;
}
