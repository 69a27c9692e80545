#pragma once

#include "kernels/slot.h"

class dng_1d_table;

/// Padded so that vector routines can load an entry whole.
struct HueSatEntry {
  /// In sixths of the circle.
  float fHueShift = 0;
  float fSaturationScale = 1;
  float fValueScale = 1;
  std::array<float, 5> fPadding{};
};

/// Layers by value, rows by hue, columns by saturation. Each layer has one more row than there are hue divisions, a
/// copy of its first, so that interpolation wraps around the circle.
struct HueSatTable {
  const HueSatEntry* fEntries = nullptr;
  uint32_t fHueDivisions = 1;
  /// At least 2.
  uint32_t fSaturationDivisions = 2;
  uint32_t fValueDivisions = 1;
};

/// How a pixel's value becomes a place on a table's value axis.
struct HueSatValueAxis {
  float fScale = 1;
  /// With both, the axis is in encoded values and so is the scaling of the value.
  const dng_1d_table* fEncode = nullptr;
  const dng_1d_table* fDecode = nullptr;
};

// `amount` scales the table's effect. Saturation and value end up at most 1.
namespace portable {

/// Uses the first layer only.
void HueSatMap2D32(PlaneSet<float, 3> image, AreaSize size, const HueSatTable& table, float amount);
void HueSatMap3D32(PlaneSet<float, 3> image, AreaSize size, const HueSatTable& table, const HueSatValueAxis& axis,
                   float amount);

}  // namespace portable

struct HueSatTableKernels {
  KERNEL_SLOT(151, HueSatMap2D32);
  KERNEL_SLOT(152, HueSatMap3D32);
};

extern const HueSatTableKernels& gHueSatTableKernels;
