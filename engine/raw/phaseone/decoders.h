#pragma once

// The raw data of Phase One's and Leaf's IIQ files.

#include <cstdint>
#include <span>

class dng_host;
class dng_image;
struct zv_phase_one_values;

/// Formats 0 and 2: 16-bit samples, big-endian or little-endian as the file is, from the first byte of the raw data
/// on; format 2 scrambles pairs of samples with the two key words. Bytes too few for the image raise kErrorBadFormat.
void ReadPhaseOneUncompressed(dng_host& host, std::span<const uint8_t> samples, bool bigEndian,
                              const zv_phase_one_values& values, dng_image& image);

/// Formats 3, 5 and 8: each row coded on its own from its offset into the raw data's block, whose 32-bit words are
/// big-endian or little-endian as the file is. A row that begins past the block, or needs a word beyond it, raises
/// kErrorEndOfFile.
void ReadPhaseOneRows(dng_host& host, std::span<const uint8_t> block, std::span<const uint32_t> rowOffsets,
                      bool bigEndian, dng_image& image);

/// One row of the compressed formats, from its first byte on.
void DecodePhaseOneRow(std::span<const uint8_t> bytes, bool bigEndian, std::span<uint16_t> row);
