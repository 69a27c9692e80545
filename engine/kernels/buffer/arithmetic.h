#pragma once

#include "foundation/core/point.h"
#include "kernels/slot.h"

// `clamp` limits the results to -1..1, the range of a local amount; NaN then becomes 1.
namespace portable {

void AddPlanes32(PlaneView<const float> a, PlaneView<const float> b, PlaneView<float> dst, AreaSize size, bool clamp);
void AddConstant32(float constant, PlaneView<float> plane, AreaSize size, bool clamp);

/// dst *= src
void MultiplyPlane32(PlaneView<const float> src, PlaneView<float> dst, AreaSize size, bool clamp);

/// dst = factor x src
void ScalePlane32(float factor, PlaneView<const float> src, PlaneView<float> dst, AreaSize size, bool clamp);

/// dst += weight x src
void AddScaledPlane32(float weight, PlaneView<const float> src, PlaneView<float> dst, AreaSize size);

void WeightedSumPlanes32(float weightA, PlaneView<const float> a, float weightB, PlaneView<const float> b,
                         PlaneView<float> dst, AreaSize size, bool clamp);

void ScaleOffsetPlanes32(PlaneSet<float, 3> image, AreaSize size, float scale, float offset);

/// Forwards to the foundation's `PolynomialArea32`.
void MapPolynomial32(PlaneView<float> plane, AreaSize size, dng_point pitch, std::span<const float> coefficients,
                     uint16_t blackLevel);

}  // namespace portable

struct ArithmeticKernels {
  KERNEL_SLOT(163, AddPlanes32);
  KERNEL_SLOT(164, AddConstant32);
  KERNEL_SLOT(165, MultiplyPlane32);
  KERNEL_SLOT(166, ScalePlane32);
  KERNEL_SLOT(167, AddScaledPlane32);
  KERNEL_SLOT(170, ScaleOffsetPlanes32);
  KERNEL_SLOT(173, WeightedSumPlanes32);
  KERNEL_SLOT(255, MapPolynomial32);
};

extern const ArithmeticKernels& gArithmeticKernels;
