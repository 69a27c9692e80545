#pragma once

// The pixel coding of Panasonic's raw files. Each decoder takes a view of the raw data, which it reads from its first
// position into plane 0 of a 16-bit image, in bands of sixteen rows; the end of the data raises kErrorEndOfFile.

class dng_host;
class dng_image;
class dng_stream;

/// Raw format 4: groups of fourteen samples, each of the two parities predicted from the last, coded in 16 KB blocks
/// that the camera writes rotated.
void DecodePanasonicClassic(dng_host& host, dng_stream& stream, dng_image& image);

/// Raw format 3: sixteen bytes a group of fourteen samples, read straight from the stream.
void DecodePanasonicBlocks(dng_host& host, dng_stream& stream, dng_image& image);

/// Raw format 5: ten 12-bit, or nine 14-bit, samples in every sixteen bytes of the rotated blocks.
void DecodePanasonicPacked12(dng_host& host, dng_stream& stream, dng_image& image);
void DecodePanasonicPacked14(dng_host& host, dng_stream& stream, dng_image& image);
