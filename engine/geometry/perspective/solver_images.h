#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class dng_image;

namespace trla {

/// One plane of 32-bit floats, row by row; converted pictures hold 0..1.
struct GrayImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<float> pixels;

  float& at(int32_t x, int32_t y) { return pixels[size_t(y) * width + x]; }
  float at(int32_t x, int32_t y) const { return pixels[size_t(y) * width + x]; }
};

/// Three planes of one size, laid out as in `GrayImage`.
struct PlaneImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t planeCount = 3;
  std::array<std::vector<float>, 3> planes;

  /// Every plane becomes width x height copies of `fill`.
  void resize(int32_t newHeight, int32_t newWidth, float fill);
  float at(int32_t plane, int32_t x, int32_t y) const { return planes[plane][size_t(y) * width + x]; }
};

/// The source must have one plane of 16-bit samples; each becomes its value / 65535.
void ToFloatImage(const dng_image& source, GrayImage& destination);

/// Resizes by `factor` with linear interpolation up and a triangle filter down; `source` and `destination` may be the
/// same image. A factor of 0 resizes to the destination's own size, or copies when it has none. The rows are shared
/// among `threads`.
void ResizeGray(const GrayImage& source, GrayImage& destination, float factor, uint32_t threads = 1);

}  // namespace trla
