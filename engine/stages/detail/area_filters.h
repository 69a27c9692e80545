#pragma once

#include <span>
#include <vector>

#include "foundation/image/plane_view.h"

// Separable filters of one plane, for stages to call on their tiles. The source needs a margin of the filter's radius
// on all sides, and may be the destination. The pass between the two is kept in the worker's scratch.

class zv_pipe_worker;

/// The centre tap and one for each distance of exp(-(x / width)^2), without the taps that round to 0.
struct zv_gaussian_kernel {
  /// Cut off at four times the width. Raises kErrorProgram for one that is negative or not a number.
  explicit zv_gaussian_kernel(double width);
  zv_gaussian_kernel(double width, uint32_t maxRadius);

  int32_t Radius() const { return static_cast<int32_t>(fTaps16.size()) - 1; }
  /// The weights of the centre and of one neighbour together.
  double CentrePair() const { return fTaps32[0] + (Radius() > 0 ? fTaps32[1] : 0); }

  std::vector<int16_t> fTaps16;  ///< In 2.14 fixed point.
  std::vector<float> fTaps32;    ///< The very same values.
};

void SeparableBlur16(zv_pipe_worker& worker, PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size,
                     std::span<const int16_t> taps);
void SeparableBlur32(zv_pipe_worker& worker, PlaneView<const float> src, PlaneView<float> dst, AreaSize size,
                     std::span<const float> taps);

/// The smallest or largest sample of the square around each pixel.
void MinFilter16(zv_pipe_worker& worker, PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size,
                 uint32_t radius);
void MaxFilter16(zv_pipe_worker& worker, PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size,
                 uint32_t radius);
void MinFilter32(zv_pipe_worker& worker, PlaneView<const float> src, PlaneView<float> dst, AreaSize size,
                 uint32_t radius);

/// The change per pixel to the right and downward: Sobel's operator over 8. The radius is 1.
void GradientX32(zv_pipe_worker& worker, PlaneView<const float> src, PlaneView<float> dst, AreaSize size);
void GradientY32(zv_pipe_worker& worker, PlaneView<const float> src, PlaneView<float> dst, AreaSize size);
