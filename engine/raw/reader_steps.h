#pragma once

// Steps that the readers of several cameras share.

#include <cstdint>
#include <span>

#include "foundation/core/point.h"

class dng_host;
class dng_image;
class dng_negative;
class zv_ifd;
class zv_negative;
struct zv_block;

// The unpackers of 12-bit samples take the bytes from the first sample on and raise kErrorEndOfFile for fewer than
// their image needs, which the functions beside them give.

/// Fills one plane of a 16-bit image with 12-bit samples packed two to three bytes, low bits first. `rowSkip` bytes
/// follow each row, and Packed12Bytes counts them, but those after the last row need not be there.
void UnpackPacked12(dng_host& host, std::span<const uint8_t> bytes, dng_image& image, uint32_t plane, uint32_t rowSkip);
uint64_t Packed12Bytes(dng_point size, uint32_t rowSkip);

enum class BitOrder { kLowFirst, kHighFirst };

/// The same for plane 0, where a spare byte follows every ten samples.
void UnpackPacked12Blocks(dng_host& host, std::span<const uint8_t> bytes, dng_image& image, BitOrder order);
uint64_t Packed12BlocksBytes(dng_point size);

/// Fills plane 0 of a 16-bit image with 12-bit samples packed eight to three 32-bit words, highest bits first, the
/// words big-endian or little-endian. The samples run on from one row into the next; only the picture's last group
/// may be partly used.
void UnpackPacked12Words(dng_host& host, std::span<const uint8_t> bytes, bool bigEndian, dng_image& image);
uint64_t Packed12WordsBytes(dng_point size);

/// A directory of one strip of `count` bytes at `offset`, the count clipped to what a directory holds: how a reader
/// describes data that its maker's records locate, such as a preview, whose layout it leaves to a later step.
zv_ifd OneStrip(uint64_t offset, uint64_t count);
zv_ifd OneStrip(const zv_block& block);

/// The same for an uncompressed frame of one plane of `size` samples of `bits` bits from `offset` on, each row
/// beginning on a byte: its count is the bytes that reading it takes.
zv_ifd OneStripFrame(dng_point size, uint32_t bits, uint64_t offset);

/// Centres the negative's default crop in `size`. Raises kErrorBadFormat for a crop that is empty or larger than that
/// size.
void CenterDefaultCrop(dng_negative& negative, dng_point size);

/// Prepares the negative for a stage-1 image that is its default crop, already interpolated and reduced to that size.
/// It forgets its sensor, and remembers its original sizes.
void DescribeReducedRaw(zv_negative& negative, dng_point size);
