#pragma once

// The ways in which we store an image in a TIFF directory.

#include <cstdint>

#include "negative/tiff/ifd.h"

/// Before compression. Small enough to stay in the cache and to give every thread some.
inline constexpr uint32_t kLosslessTileBytes = 128 * 1024;
inline constexpr uint32_t kDeflatedTileBytes = 512 * 1024;

/// White in 16-bit floats, which thereby keep their precision far into the shadows.
inline constexpr uint32_t kHalfFloatWhiteLevel = 32768;

/// The image as it is: uncompressed, in one strip.
dng_ifd DescribeImage(const dng_image& image, uint32_t photometricInterpretation);

/// The predictor for the directory's kind of sample, in an image whose colours repeat every `period` columns.
uint32_t PredictorFor(const dng_ifd& ifd, uint32_t period = 1);

void UseDeflatedTiles(dng_ifd& ifd, uint32_t tileBytes = kDeflatedTileBytes);
void UseLossyJPEGTiles(dng_ifd& ifd);
