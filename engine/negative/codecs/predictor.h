#pragma once

// TIFF's predictors, which store each sample as its difference from the one 1, 2 or 4 pixels to the left. The
// floating-point ones first sort a row's bytes by significance, and so have no byte order.
//
// The pixels are interleaved and not padded. Their samples have the directory's depth, and are little-endian.

#include "negative/codecs/tile_buffers.h"

class dng_ifd;

bool UsesFloatPredictor(const dng_ifd& ifd);
/// Whether the directory's predictor is known, and suits its kind of sample.
bool IsPredictorSupported(const dng_ifd& ifd);
/// Whether the directory's predictor is known, and can be applied to its samples: the floating-point one sorts and
/// differences the bytes of integer samples as well, but the horizontal ones take no floats.
bool IsPredictorEncodable(const dng_ifd& ifd);

/// Adds to each sample the one `stride` before it, from the left.
void AccumulateRow(std::span<uint16_t> row, size_t stride);

void ApplyPredictor(dng_host& host, const dng_ifd& ifd, dng_pixel_buffer& pixels, ReusedBlock& scratch);
void ReversePredictor(dng_host& host, const dng_ifd& ifd, dng_pixel_buffer& pixels, ReusedBlock& scratch);
