#pragma once

// The raw data of Phase One's and Leaf's IIQ files.

#include <cstdint>
#include <span>

class dng_host;
class dng_image;
class dng_stream;
struct zv_phase_one_values;

/// Formats 0 and 2: 16-bit samples in the stream's byte order from the raw data's position on; format 2 scrambles
/// pairs of samples with the two key words.
void ReadPhaseOneUncompressed(dng_host& host, dng_stream& stream, const zv_phase_one_values& values, dng_image& image);

/// Formats 3, 5 and 8: each row coded on its own from the raw data's position plus its offset in the strip table.
/// Raises kErrorBadFormat for a table that the file does not hold whole.
void ReadPhaseOneRows(dng_host& host, dng_stream& stream, const zv_phase_one_values& values, dng_image& image);

/// One row of the compressed formats, from the stream's position on.
void DecodePhaseOneRow(dng_stream& stream, std::span<uint16_t> row);
