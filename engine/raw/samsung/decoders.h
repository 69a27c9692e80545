#pragma once

// The raw data of Samsung's cameras: packed 12-bit rows and three codings of their own.

#include <cstdint>
#include <span>
#include <vector>

class dng_host;
class dng_image;
class dng_stream;

/// Rows of 12-bit samples two to three bytes, high bits first, from the stream's position on; an odd width ends each
/// row with one sample in two bytes.
void ReadSamsungPacked12(dng_host& host, dng_stream& stream, dng_image& image);

/// Compression 32772: one stream of prefix-coded differences from the sample two columns left (and, in the first two
/// columns, two rows up), `count` bytes from `offset`.
void DecodeSamsungNXF1(dng_host& host, dng_stream& stream, uint64_t offset, uint64_t count, dng_image& image);

/// Rows coded in blocks of sixteen from the previous samples of their parity or from the rows above, each row from
/// its own offset into the strip; the row pairs then exchange two samples of every four. The strip is `count` bytes
/// from `offset`.
void DecodeSamsungRowOffsets(dng_host& host, dng_stream& stream, uint64_t offset, uint64_t count,
                             std::span<const uint32_t> rowOffsets, dng_image& image);

/// The NX1's and NX500's coding: a green plane and two planes of the other colours, predicted along motion vectors
/// from the rows above. The strip is `count` bytes from `offset`.
void DecodeSamsungMotion(dng_host& host, dng_stream& stream, uint64_t offset, uint64_t count, dng_image& image);

/// Puts samples, row by row with `pitch` samples a row, into plane 0.
void PutSamples(dng_host& host, const std::vector<uint16_t>& samples, uint32_t pitch, dng_image& image);
