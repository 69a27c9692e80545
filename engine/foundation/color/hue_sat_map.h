#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/core/ref_counted_block.h"

/// Colour corrections on a grid over hue, saturation and value. Copies are cheap and share the entries until one of
/// them changes.
class dng_hue_sat_map {
 public:
  struct HSBModify {
    float fHueShift = 0;  ///< In degrees.
    float fSatScale = 0;
    float fValScale = 0;

    bool operator==(const HSBModify&) const = default;
  };

  /// Makes all entries zero, unless the divisions stay as they are. 0 value divisions mean 1.
  void SetDivisions(uint32_t hueDivisions, uint32_t satDivisions, uint32_t valDivisions = 1);

  uint32_t HueDivisions() const { return fHueDivisions; }
  uint32_t SatDivisions() const { return fSatDivisions; }
  uint32_t ValDivisions() const { return fValDivisions; }
  bool IsValid() const { return fSatDivisions > 1 && !fDeltas.IsEmpty(); }

  /// Saturation varies fastest, then hue, then value.
  std::span<const HSBModify> Deltas() const { return fDeltas.Span<HSBModify>(); }
  std::span<HSBModify> WriteableDeltas() { return fDeltas.WriteableSpan<HSBModify>(); }

  HSBModify GetDelta(uint32_t hue, uint32_t sat, uint32_t val) const { return Deltas()[IndexOf(hue, sat, val)]; }

  /// Greys keep their brightness, so at saturation 0 the value scale is always 1. An entry at saturation 1 also fills
  /// the one at saturation 0, if that has not been set.
  void SetDelta(uint32_t hue, uint32_t sat, uint32_t val, HSBModify delta);

  /// weight1 map1 + (1 - weight1) map2. Raises kErrorProgram unless the maps that count are valid and alike in size.
  static dng_hue_sat_map Interpolate(const dng_hue_sat_map& map1, const dng_hue_sat_map& map2, double weight1);

  bool operator==(const dng_hue_sat_map& other) const {
    return SameDivisions(other) && (!IsValid() || fDeltas == other.fDeltas);
  }

 private:
  bool SameDivisions(const dng_hue_sat_map& other) const;
  size_t IndexOf(uint32_t hue, uint32_t sat, uint32_t val) const;

  uint32_t fHueDivisions = 0;
  uint32_t fSatDivisions = 0;
  uint32_t fValDivisions = 0;
  dng_ref_counted_block fDeltas;
};
