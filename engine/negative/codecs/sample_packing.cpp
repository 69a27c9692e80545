/*
 * Converts samples between the widths of files and those of memory. Both UnpackBits overloads go
 * through Unpack, from one span into another. The float conversions share a single buffer, whose
 * start holds the short form, so their loops must run in opposite directions; AsStoredFloats only
 * describes that same memory anew.
 */
#include "negative/codecs/sample_packing.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/byte_order.h"
#include "foundation/core/scalar.h"
#include "foundation/math/short_float.h"
#include "foundation/routines/reference_kernels.h"
#include "negative/codecs/tile_buffers.h"

namespace {

uint32_t Load24(const uint8_t* bytes, bool bigEndian) {
  return bytes[bigEndian ? 0 : 2] << 16 | bytes[1] << 8 | bytes[bigEndian ? 2 : 0];
}

void Store24(uint8_t* bytes, uint32_t value, bool bigEndian) {
  bytes[bigEndian ? 0 : 2] = static_cast<uint8_t>(value >> 16);
  bytes[1] = static_cast<uint8_t>(value >> 8);
  bytes[bigEndian ? 2 : 0] = static_cast<uint8_t>(value);
}

/// Values beyond the format's range become its largest, and NaN becomes 0.
uint32_t FiniteFloat24(float value) {
  constexpr float kLargest = Float24ToFloat32(0x7EFFFF);
  return Float32ToFloat24(std::isnan(value) ? 0 : Clamp(value, -kLargest, kLargest));
}

template <class T>
void Unpack(std::span<const uint8_t> packed, uint32_t bits, std::span<T> samples) {
  // A depth of 0 would shift by 64 bits, which is undefined.
  Require(bits != 0 && bits <= 8 * sizeof(T) && samples.size() * bits <= packed.size() * 8);
  // A sample starts at most 7 bits into its window and has at most 32, so 64 bits always hold it.
  // At 12 bits, the second sample starts at bit 12: its window begins at byte 1, and shifting left
  // by 4 and right by 52 leaves its bits alone.
  const auto extract = [&](uint64_t window, size_t position) {
    return static_cast<T>(window << position % 8 >> (64 - bits));
  };

  size_t i = 0;
  size_t position = 0;
  for (; i < samples.size() && position / 8 + sizeof(uint64_t) <= packed.size(); ++i, position += bits) {
    samples[i] = extract(LoadBigEndian<uint64_t>(&packed[position / 8]), position);
  }
  // Fewer than 8 bytes are left here, so they are padded with zeros rather than read past the
  // span. Four samples of 12 bits fill 6 bytes, and all come this way.
  for (; i < samples.size(); ++i, position += bits) {
    uint8_t tail[sizeof(uint64_t)] = {};
    std::ranges::copy(packed.subspan(position / 8), tail);
    samples[i] = extract(LoadBigEndian<uint64_t>(tail), position);
  }
}

}  // namespace

void ByteSwapBuffer(dng_pixel_buffer& pixels) {
  if (pixels.PixelSize() == sizeof(uint16_t)) gReferenceKernels.ByteSwap16(SamplesOf<uint16_t>(pixels));
  if (pixels.PixelSize() != sizeof(uint32_t)) return;
  // By bytes, since the samples may be floats.
  const auto bytes = SamplesOf<uint8_t>(pixels);
  for (size_t i = 0; i < bytes.size(); i += sizeof(uint32_t)) {
    StoreLittleEndian(&bytes[i], LoadBigEndian<uint32_t>(&bytes[i]));
  }
}

dng_pixel_buffer AsStoredFloats(const dng_pixel_buffer& pixels, uint32_t bits) {
  if (bits == 32) return pixels;
  const bool isHalf = bits == 16;
  return {pixels.fArea,
          pixels.fPlane,
          pixels.fPlanes * (isHalf ? 1 : 3),
          isHalf ? PixelType::kUint16 : PixelType::kUint8,
          PlanarConfiguration::kInterleaved,
          pixels.fData};
}

dng_pixel_buffer NarrowFloats(const dng_pixel_buffer& pixels, uint32_t bits, bool bigEndian24) {
  Require(pixels.fPixelType == PixelType::kFloat && (bits == 16 || bits == 24 || bits == 32));
  const auto floats = SamplesOf<float>(pixels);
  uint8_t* const bytes = SamplesOf<uint8_t>(pixels).data();
  // Upwards, since float i is read from byte 4 * i and shortened to byte 2 * i or 3 * i, which
  // never reaches a float still to be read.
  if (bits == 16) {
    for (size_t i = 0; i < floats.size(); ++i) StoreLittleEndian(bytes + 2 * i, Float32ToFloat16(floats[i]));
  } else if (bits == 24) {
    for (size_t i = 0; i < floats.size(); ++i) Store24(bytes + 3 * i, FiniteFloat24(floats[i]), bigEndian24);
  }
  return AsStoredFloats(pixels, bits);
}

void WidenFloats(dng_pixel_buffer& pixels, uint32_t bits, bool bigEndian24) {
  const auto floats = SamplesOf<float>(pixels);
  const uint8_t* const bytes = SamplesOf<uint8_t>(pixels).data();
  // Downwards, since float i overwrites short forms that come after its own: float 1 fills bytes 4
  // to 7, where halves 2 and 3 were, and those have been read by then.
  if (bits == 16) {
    for (size_t i = floats.size(); i-- > 0;) floats[i] = Float16ToFloat32(LoadLittleEndian<uint16_t>(bytes + 2 * i));
  } else if (bits == 24) {
    for (size_t i = floats.size(); i-- > 0;) floats[i] = Float24ToFloat32(Load24(bytes + 3 * i, bigEndian24));
  }
}

void UnpackBits(std::span<const uint8_t> packed, uint32_t bits, std::span<uint16_t> samples) {
  Unpack(packed, bits, samples);
}

void UnpackBits(std::span<const uint8_t> packed, uint32_t bits, std::span<uint32_t> samples) {
  Unpack(packed, bits, samples);
}
