#pragma once

// Images for tests. Whatever the pixel type, samples are given and read back as numbers with white at 1.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/image/image.h"

namespace test {

using SampleFunction = std::function<double(int32_t row, int32_t col, uint32_t plane)>;

/// Slow waves within 0.1..0.9, different in each plane.
double SmoothScene(int32_t row, int32_t col, uint32_t plane);
/// Evenly spread over 0..1, and always the same at one place.
double Noise(int32_t row, int32_t col, uint32_t plane);
/// A value for each plane.
SampleFunction Flat(std::vector<double> color);

/// A copy of an image that is easy to look into.
struct Pixels {
  Pixels() = default;
  Pixels(const dng_rect& area, uint32_t planes, const SampleFunction& function);
  explicit Pixels(const dng_image& image);

  float operator()(int32_t row, int32_t col, uint32_t plane = 0) const;
  /// The sample as an 8-bit or 16-bit image holds it.
  int32_t Level8(int32_t row, int32_t col, uint32_t plane = 0) const;
  int32_t Level16(int32_t row, int32_t col, uint32_t plane = 0) const;

  /// A tiled image.
  std::unique_ptr<dng_image> ToImage(PixelType pixelType) const;

  bool operator==(const Pixels&) const = default;

  dng_rect area;
  uint32_t planes = 0;
  std::vector<float> samples;  ///< Interleaved.
};

std::unique_ptr<dng_image> ImageOf(const dng_rect& bounds, uint32_t planes, PixelType pixelType,
                                   const SampleFunction& function);

/// These compare over the area and planes of `a`; a `Pixels` also serves as the function. NaN counts as infinitely far.
double MaxDifference(const Pixels& a, const SampleFunction& b);
/// In decibels, at most 200.
double PSNR(const Pixels& a, const SampleFunction& b);

/// One or three planes, with 16 bits. Formats other than .ppm and .pgm go through ImageMagick.
void WritePicture(const std::filesystem::path& path, const Pixels& pixels);
/// As three planes, through ImageMagick, which first applies the operators: `{"-resize", "50%"}`.
Pixels ReadPicture(const std::filesystem::path& path, const std::vector<std::string>& operators = {});

}  // namespace test
