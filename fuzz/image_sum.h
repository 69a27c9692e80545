#pragma once

#include <cstdint>
#include <vector>

#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"

namespace fuzz {

/// Reads every sample of a 16-bit image, so that the sanitisers see them all.
inline uint32_t Sum(const dng_image& image) {
  std::vector<uint16_t> samples(size_t{image.Width()} * image.Height() * image.Planes());
  dng_pixel_buffer buffer(image.Bounds(), 0, image.Planes(), PixelType::kUint16, PlanarConfiguration::kInterleaved,
                          samples.data());
  image.Get(buffer);
  uint32_t sum = 0;
  for (const uint16_t sample : samples) sum += sample;
  return sum;
}

}  // namespace fuzz
