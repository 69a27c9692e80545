#pragma once

#include "kernels/slot.h"

/// Planes of luminance, and the local amounts, for the same area.
struct LocalizedDetailPlanes {
  PlaneView<const int16_t> fLuminance;
  PlaneView<const int16_t> fClarityBlur;
  PlaneView<const float> fClarityMask;
  PlaneView<const int16_t> fTextureBlur1;
  PlaneView<const int16_t> fTextureBlur2;
  PlaneView<const float> fSharpnessMask;
};

struct LocalizedDetailParams {
  float fClarity = 0;
  /// Texture is the first blur less the second, the second moved this far toward the luminance.
  float fTextureMix = 0;
  float fTextureGain = 0;
  /// Without it, clarity can only be reduced.
  bool fBoost = false;
};

namespace portable {

/// (r + 2g + b) / 4, rounded. `luma` may be one of the colour planes.
void LumaFromRGB16(PlaneSet<const int16_t, 3> rgb, PlaneView<int16_t> luma, AreaSize size);

/// Scales each pixel so that its luminance departs further from the blurred one, most in the mid-tones.
void LocalContrastRGB16(PlaneView<const int16_t> blurredLuma, PlaneSet<int16_t, 3> image, AreaSize size, float amount);

/// An unsharp mask on linear values.
void LocalContrastPerChannel16(PlaneSet<const int16_t, 3> blurred, PlaneSet<int16_t, 3> image, AreaSize size,
                               float amount);

/// Clarity and texture with local amounts.
void LocalizedDetail16(PlaneSet<int16_t, 3> image, const LocalizedDetailPlanes& planes, AreaSize size,
                       const LocalizedDetailParams& params);

/// gain = table[index] x 2^(4 logGain), where either plane may be null and the table has 65536 entries.
void FillLightGain32(PlaneView<const uint16_t> index, PlaneView<const float> logGain, PlaneView<float> gain,
                     AreaSize size, const float* table);

/// Limits the products to 1.
void ApplyGainClamp32(PlaneSet<float, 3> image, PlaneView<const float> gain, AreaSize size);

}  // namespace portable

struct LocalContrastKernels {
  KERNEL_SLOT(145, LumaFromRGB16);
  KERNEL_SLOT(146, LocalContrastRGB16);
  KERNEL_SLOT(147, LocalContrastPerChannel16);
  KERNEL_SLOT(168, FillLightGain32);
  KERNEL_SLOT(169, ApplyGainClamp32);
  KERNEL_SLOT(172, LocalizedDetail16);
};

extern const LocalContrastKernels& gLocalContrastKernels;
