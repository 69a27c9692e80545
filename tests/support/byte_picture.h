#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "foundation/image/pixel_buffer.h"
#include "support/files.h"

namespace test {

/// Interleaved 8-bit pixels.
struct BytePicture {
  BytePicture() = default;
  BytePicture(uint32_t width, uint32_t height, uint32_t channels)
      : width(width), height(height), channels(channels), samples(size_t{width} * height * channels) {}

  uint8_t& At(uint32_t x, uint32_t y, uint32_t channel) {
    return samples[(size_t{y} * width + x) * channels + channel];
  }
  uint8_t At(uint32_t x, uint32_t y, uint32_t channel) const {
    return samples[(size_t{y} * width + x) * channels + channel];
  }
  dng_pixel_buffer Buffer() const;
  bool operator==(const BytePicture&) const = default;

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t channels = 0;
  Bytes samples;
};

/// Smooth colours with edges and grain, which compress much as a photograph does.
BytePicture MakeScene(uint32_t width, uint32_t height, uint32_t channels = 3);

/// In decibels: 99 for equal pictures, 0 for different shapes.
double PSNR(const BytePicture& a, const BytePicture& b);

/// What libjpeg-turbo makes of a stream (grey, RGB or CMYK); nothing if it fails or warns.
std::optional<BytePicture> JudgeDecodeJPEG(std::span<const uint8_t> stream, uint32_t reduction = 1);
/// The same, reusing the picture's memory.
bool JudgeDecodeJPEGInto(std::span<const uint8_t> stream, BytePicture& picture, uint32_t reduction = 1);

struct JudgeJPEGOptions {
  int quality = 92;
  int h = 2;  ///< The sampling factors of the luminance.
  int v = 2;
  uint32_t restartInterval = 0;
  bool progressive = false;
  bool scanPerComponent = false;
  bool storeAsRGB = false;
  bool arithmetic = false;
};

Bytes JudgeEncodeJPEG(const BytePicture& picture, const JudgeJPEGOptions& options = {});

/// A 24-megapixel picture for benchmarks: a real photograph, mirrored to fill the size, or without samples a scene.
BytePicture MakeLargePhotograph();

}  // namespace test
