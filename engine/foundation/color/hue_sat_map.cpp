/*
 * Keeps the grid in one block of entries that copies share. Resizing builds a new map aside and
 * then moves it in, so a failed allocation leaves the old one as it was. Blending writes into a
 * copy of the first map, which gets entries of its own at the first write.
 */
#include "foundation/color/hue_sat_map.h"

#include <algorithm>

#include "foundation/core/safe_arithmetic.h"

void dng_hue_sat_map::SetDivisions(uint32_t hueDivisions, uint32_t satDivisions, uint32_t valDivisions) {
  dng_hue_sat_map resized;
  resized.fHueDivisions = hueDivisions;
  resized.fSatDivisions = satDivisions;
  resized.fValDivisions = std::max(valDivisions, 1U);
  // Compared after 0 value divisions have become 1, so asking for 0 on a map that has 1 keeps its
  // entries.
  if (SameDivisions(resized)) return;

  resized.fDeltas.Allocate(SafeUnsignedMult(hueDivisions, satDivisions, resized.fValDivisions, sizeof(HSBModify)));
  std::ranges::fill(resized.fDeltas.WriteableSpan<HSBModify>(), HSBModify());
  *this = std::move(resized);
}

bool dng_hue_sat_map::SameDivisions(const dng_hue_sat_map& other) const {
  return fHueDivisions == other.fHueDivisions && fSatDivisions == other.fSatDivisions &&
         fValDivisions == other.fValDivisions;
}

size_t dng_hue_sat_map::IndexOf(uint32_t hue, uint32_t sat, uint32_t val) const {
  Require(hue < fHueDivisions && sat < fSatDivisions && val < fValDivisions && !fDeltas.IsEmpty());
  // With 6 hues and 4 saturations, hue 2, saturation 1, value 1 is entry (1 * 6 + 2) * 4 + 1 = 33.
  return (size_t{val} * fHueDivisions + hue) * fSatDivisions + sat;
}

void dng_hue_sat_map::SetDelta(uint32_t hue, uint32_t sat, uint32_t val, HSBModify delta) {
  const size_t index = IndexOf(hue, sat, val);
  const auto deltas = fDeltas.WriteableSpan<HSBModify>();
  const HSBModify grey{delta.fHueShift, delta.fSatScale, 1};
  deltas[index] = sat == 0 ? grey : delta;
  // The entry just before is saturation 0 of the same hue and value. A value scale of 1 marks it
  // as set, since SetDivisions leaves 0 there; so a second write at saturation 1 does not change
  // it again.
  if (sat == 1 && deltas[index - 1].fValScale != 1) deltas[index - 1] = grey;
}

dng_hue_sat_map dng_hue_sat_map::Interpolate(const dng_hue_sat_map& map1, const dng_hue_sat_map& map2, double weight1) {
  if (weight1 >= 1 || weight1 <= 0) {
    // Only the map that counts is checked; the other may be invalid or of another size.
    const dng_hue_sat_map& only = weight1 >= 1 ? map1 : map2;
    Require(only.IsValid());
    return only;
  }
  Require(map1.IsValid() && map2.IsValid() && map1.SameDivisions(map2));

  const auto w1 = static_cast<float>(weight1);
  const auto blend = [w1](float a, float b) { return w1 * a + (1 - w1) * b; };
  dng_hue_sat_map result = map1;
  std::ranges::transform(map1.Deltas(), map2.Deltas(), result.fDeltas.WriteableSpan<HSBModify>().begin(),
                         [blend](const HSBModify& a, const HSBModify& b) -> HSBModify {
                           return {blend(a.fHueShift, b.fHueShift), blend(a.fSatScale, b.fSatScale),
                                   blend(a.fValScale, b.fValScale)};
                         });
  return result;
}
