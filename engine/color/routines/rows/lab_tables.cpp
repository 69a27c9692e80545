/*
 * Converts between Lab and XYZ with integer lookups, turning each of X, Y and Z into a lightness
 * of its own so that a and b become scaled differences of lightness. The two tables are computed
 * in floating point once, on the first call to Get, and are only read afterwards. LookUp
 * interpolates linearly in both.
 */
#include "color/routines/rows/lab_tables.h"

#include <span>

#include "color/core/colorimetry.h"
#include "color/routines/samples.h"
#include "foundation/core/scalar.h"

namespace {

constexpr double kEntriesPerUnit = 1024;

// A value of 100 splits into entry 3 and 4 / 32 of the way to entry 4. The value must not be
// negative, and the entry after its own must exist.
int32_t LookUp(std::span<const uint16_t> table, int32_t value) {
  const int32_t low = table[value >> 5], high = table[(value >> 5) + 1];
  return low + (((value & 31) * (high - low) + 16) >> 5);
}

uint16_t PinSigned15(int32_t value) { return static_cast<uint16_t>(Clamp(value, 0, kHuxOne16)); }

}  // namespace

const HuxLabTables& HuxLabTables::Get() {
  static const HuxLabTables tables;
  return tables;
}

HuxLabTables::HuxLabTables() {
  for (uint32_t i = 0; i < fForward.size(); ++i) {
    fForward[i] = RoundTo<uint16_t>(kHuxOne16 * LightnessFromRelative(i / kEntriesPerUnit) / 100);
  }
  for (uint32_t i = 0; i < fInverse.size(); ++i) {
    fInverse[i] = RoundTo<uint16_t>(kHuxOne16 * RelativeFromLightness(100 * i / kEntriesPerUnit));
  }
}

HuxPixel16 HuxLabTables::ToXYZ(HuxPixel8 lab) const {
  // What a unit of a adds to the lightness of X, in 256ths, and one of b takes from that of Z, in 128ths.
  constexpr int32_t kPerA = 19462, kPerB = 24327;
  const auto relative = [this](int32_t lightness) -> uint16_t {
    const auto limit = static_cast<int32_t>(fInverse.size() - 1) << 5;
    return lightness <= 0 ? 0 : lightness >= limit ? UINT16_MAX : LookUp(fInverse, lightness);
  };
  const int32_t y = Widen8To15(lab[1]);
  // With a at 138, 10 * 19462 shifts down to 760, or 2.32 units of lightness, which is 10 * 116 /
  // 500.
  const int32_t x = y + (((lab[2] - 128) * kPerA + 128) >> 8), z = y - (((lab[3] - 128) * kPerB + 64) >> 7);
  return {0, relative(x), relative(y), relative(z)};
}

HuxPixel16 HuxLabTables::ToLab(HuxPixel16 xyz) const {
  // 500/116 and 200/116 at the scale of a and b, with 14 and 15 bits of fraction.
  constexpr int32_t kToA = 27586, kToB = 22069;
  // A sample of 65535 falls in entry 2047, so the last of the 2049 is the one it interpolates
  // towards.
  const int32_t x = LookUp(fForward, xyz[1]), y = LookUp(fForward, xyz[2]), z = LookUp(fForward, xyz[3]);
  return {0, PinSigned15(y), PinSigned15(kHuxNeutral16 + (((x - y) * kToA + (1 << 13)) >> 14)),
          PinSigned15(kHuxNeutral16 + (((y - z) * kToB + (1 << 14)) >> 15))};
}

void HuxRowStandardLabToXYZ(const void* src, void* dst, size_t count) {
  ConvertEachRun<HuxPixel8>(src, dst, count, [&tables = HuxLabTables::Get()](auto lab) { return tables.ToXYZ(lab); });
}
