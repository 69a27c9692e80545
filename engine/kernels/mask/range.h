#pragma once

#include "kernels/mask/paint.h"

/// The colours that one sample of a colour range stands for: a tube along the lightness axis.
struct RangeMaskSample {
  static constexpr size_t kKnots = 5;
  using AtKnots = std::array<float, kKnots>;

  /// Evenly spaced and rising.
  AtKnots fLightness{};
  AtKnots fFirstColor{};
  AtKnots fSecondColor{};
  AtKnots fRadius{};
  float fInverseSpacing = 0;
  /// The weight falls to 0 at 2 / `fScale` beyond the radius.
  float fScale = 0;
};

struct zv_range_mask_kernel_params {
  /// All are evaluated: repeat a sample to fill the list, or give the spare ones a large negative radius.
  std::array<RangeMaskSample, 5> fSamples;

  /// The lightness window rises from `fLow` and falls from `fHigh`, over the reciprocals of the feather factors.
  float fLow = 0;
  float fHigh = 1;
  float fLowFeather = 1;
  float fHighFeather = 1;
};

// The map's planes are lightness and two colour coordinates.
namespace portable {

/// Multiplies the mask by the best match among the samples.
void ColorRangeMask32(PlaneView<const float> src, PlaneView<float> dst, PlaneSet<const float, 3> map, AreaSize size,
                      const zv_range_mask_kernel_params& params);

/// Multiplies the mask by the lightness window.
void LuminanceRangeMask32(PlaneView<const float> src, PlaneView<float> dst, PlaneView<const float> lightness,
                          AreaSize size, const zv_range_mask_kernel_params& params);

/// Measures how closely the colours inside the ellipse keep to `centre`: for each plane about the reciprocal of its
/// spread, from 1 to 32. Leaves `sharpness` alone when nothing departs from the centre.
void ColorSpreadInEllipse32(PlaneSet<const float, 3> colors, AreaSize size, EllipseFrame frame,
                            std::array<float, 3> centre, std::array<float, 3>& sharpness);

}  // namespace portable

struct RangeMaskKernels {
  KERNEL_SLOT(223, ColorSpreadInEllipse32);
  KERNEL_SLOT(264, ColorRangeMask32);
  KERNEL_SLOT(265, LuminanceRangeMask32);
};

extern const RangeMaskKernels& gRangeMaskKernels;
