/*
 * Provides small ready-made looks, masks and tables for the settings tests, with defaults that a
 * test overrides where it matters.
 */
#pragma once

#include "foundation/color/hue_sat_map.h"
#include "settings/masks/mask.h"
#include "settings/params.h"

namespace test {

inline zv_look_params Look(double amount = 1) {
  zv_look_params look;
  look.fMetadata.fName.Set("Example");
  look.fAmount = amount;
  return look;
}

inline zv_mask_gradient Gradient(dng_point_real64 zero = {0, 0}, dng_point_real64 full = {1, 0.5}) {
  zv_mask_gradient mask;
  mask.fZeroPoint = zero;
  mask.fFullPoint = full;
  return mask;
}

inline zv_mask_paint Stroke(std::initializer_list<dng_point_real64> centers) {
  zv_mask_paint mask;
  for (const dng_point_real64 center : centers) mask.fDabs.push_back({.fCenter = center, .fRadius = 0.125f});
  return mask;
}

/// Tables differ by their hue shift.
inline dng_look_table LookTable(float hueShift, float saturationScale = 1, double maxAmount = 1) {
  dng_hue_sat_map map;
  map.SetDivisions(6, 2, 2);
  for (auto& delta : map.WriteableDeltas()) delta = {hueShift, saturationScale, 1};
  dng_look_table table;
  // With a maximum of 1 the minimum is 1 too, which fixes the amount. Another maximum, such as
  // 1.5, lets it vary from 0 up to that limit.
  table.Set(map, LookTableEncoding::kSRGB, maxAmount == 1 ? 1 : 0, maxAmount);
  return table;
}

}  // namespace test
