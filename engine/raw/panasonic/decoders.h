#pragma once

// The pixel coding of Panasonic's raw files. Each decoder takes the bytes of the raw data from their first on, which
// need be no more than its bound gives, and fills plane 0 of a 16-bit image in bands of sixteen rows; data that end
// too soon raise kErrorEndOfFile. Formats 4 and 5 are read in the camera's 16 KB blocks, each of which must be whole.

#include <cstdint>
#include <span>

class dng_host;
class dng_image;

/// Raw format 4: groups of fourteen samples, each of the two parities predicted from the last, coded in 16 KB blocks
/// that the camera writes rotated.
void DecodePanasonicClassic(dng_host& host, std::span<const uint8_t> data, dng_image& image);
/// The most bytes that format 4's codes of the image can take.
uint64_t PanasonicClassicMostBytes(const dng_image& image);

/// Raw format 3: sixteen bytes a group of fourteen samples, one row after another.
void DecodePanasonicBlocks(dng_host& host, std::span<const uint8_t> data, dng_image& image);
/// The bytes of format 3's rows of the image.
uint64_t PanasonicBlocksBytes(const dng_image& image);

/// Raw format 5: ten 12-bit, or nine 14-bit, samples in every sixteen bytes of the rotated blocks.
void DecodePanasonicPacked12(dng_host& host, std::span<const uint8_t> data, dng_image& image);
void DecodePanasonicPacked14(dng_host& host, std::span<const uint8_t> data, dng_image& image);
/// The bytes of the blocks that hold format 5's samples of the image, of 12 or 14 bits.
uint64_t PanasonicPackedBytes(const dng_image& image, uint32_t bits);
