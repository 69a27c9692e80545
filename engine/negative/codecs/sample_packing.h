#pragma once

// Between samples as the engine holds them and as files do. No rows are padded, except where it says so.

#include <cstdint>
#include <span>

#include "foundation/image/pixel_buffer.h"

/// Swaps samples of 16 and 32 bits, and leaves others alone.
void ByteSwapBuffer(dng_pixel_buffer& pixels);

/// Describes interleaved memory as holding floats of that depth: 16 bits as integers, 24 as three planes of bytes.
dng_pixel_buffer AsStoredFloats(const dng_pixel_buffer& pixels, uint32_t bits);

/// Shortens floats in place, and returns their new description.
dng_pixel_buffer NarrowFloats(const dng_pixel_buffer& pixels, uint32_t bits, bool bigEndian24);
/// The reverse: the start of the floats' memory holds them in their short form.
void WidenFloats(dng_pixel_buffer& pixels, uint32_t bits, bool bigEndian24);

/// Reads integers of any depth up to 32, most significant bit first, from the start of `packed`.
void UnpackBits(std::span<const uint8_t> packed, uint32_t bits, std::span<uint16_t> samples);
void UnpackBits(std::span<const uint8_t> packed, uint32_t bits, std::span<uint32_t> samples);
