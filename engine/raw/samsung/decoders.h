#pragma once

// The raw data of Samsung's cameras: packed 12-bit rows and three codings of their own.

#include <cstdint>
#include <span>
#include <vector>

class dng_host;
class dng_image;

// Each decoder takes the strip's bytes, as far as the file holds them.

/// Rows of 12-bit samples two to three bytes, high bits first; an odd width ends each row with one sample in two bytes.
void ReadSamsungPacked12(dng_host& host, std::span<const uint8_t> strip, dng_image& image);

/// Compression 32772: one run of prefix-coded differences from the sample two columns left (and, in the first two
/// columns, two rows up).
void DecodeSamsungNXF1(dng_host& host, std::span<const uint8_t> strip, dng_image& image);

/// Rows coded in blocks of sixteen from the previous samples of their parity or from the rows above, each row from
/// its own offset into the strip; the row pairs then exchange two samples of every four.
void DecodeSamsungRowOffsets(dng_host& host, std::span<const uint8_t> strip, std::span<const uint32_t> rowOffsets,
                             dng_image& image);

/// The NX1's and NX500's coding: a green plane and two planes of the other colours, predicted along motion vectors
/// from the rows above.
void DecodeSamsungMotion(dng_host& host, std::span<const uint8_t> strip, dng_image& image);

/// Puts samples, row by row with `pitch` samples a row, into plane 0.
void PutSamples(dng_host& host, const std::vector<uint16_t>& samples, uint32_t pitch, dng_image& image);
