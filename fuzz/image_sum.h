#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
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

/// The input of a raw reader's target: a byte that chooses the whole file or the decoder alone, `headerSize` bytes of
/// values that the target makes its description from, and the bytes that it reads.
template <class ReadFile, class Decode>
int RunReaderTarget(const uint8_t* data, size_t size, size_t headerSize, ReadFile readFile, Decode decode) {
  if (size < 1 + headerSize) return 0;
  zv_host host;
  const uint8_t* header = data + 1;
  const std::span<const uint8_t> rest{header + headerSize, size - 1 - headerSize};
  try {
    if (data[0] % 2 == 0) {
      readFile(host, header, rest);
    } else {
      decode(host, header, rest);
    }
  } catch (const dng_exception&) {
  }
  return 0;
}

}  // namespace fuzz
