#pragma once

#include <cstdint>

#include "render/pipe/buffer.h"

class dng_image;
struct DitherPattern;

enum class Dither { kOff, kOn };

/// The engine's dither table, placed for kernels that work on `area`.
DitherPattern DitherPatternAt(const dng_rect& area);

/// Whether 16-bit buffers can hold the image: true of 8-bit and 16-bit images.
bool IsFullRange16(const dng_image& image);

/// The buffer type that suits the image.
BufferType PipeBufferType(const dng_image& image);

// `buffer` is a pipe buffer or a view of one; its plane numbers are the image's. Levels are scaled between the depths.

/// Beyond the image's bounds its edges repeat, with the given period.
void ReadArea16(const dng_image& image, dng_pixel_buffer buffer, uint32_t repeatV = 1, uint32_t repeatH = 1);
void ReadArea32(const dng_image& image, dng_pixel_buffer buffer, uint32_t repeatV = 1, uint32_t repeatH = 1);

/// Either of the two, as the buffer's type asks.
void ReadArea(const dng_image& image, const dng_pixel_buffer& buffer, dng_point period = {1, 1});

/// The dither, a fixed pattern in image coordinates, applies where 8-bit and unsigned 16-bit images lose precision.
/// Samples are narrowed in the buffer's own memory, so what it held is lost unless the image has the buffer's depth.
/// A curve, by unsigned level, maps the samples first.
void WriteArea16(dng_image& image, dng_pixel_buffer buffer, Dither dither = Dither::kOff,
                 const uint16_t* curve = nullptr);
void WriteArea32(dng_image& image, dng_pixel_buffer buffer, Dither dither = Dither::kOff);
