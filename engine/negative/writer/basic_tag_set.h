#pragma once

#include <cstdint>

class dng_ifd;
class dng_stream;
class dng_tiff_directory;
class tiff_tag;

/// Adds the tags that describe an image's structure to a directory, which must outlive it, and fills in where the
/// tiles lie as they are written.
class dng_basic_tag_set {
 public:
  dng_basic_tag_set(dng_tiff_directory& directory, const dng_ifd& ifd);

  /// Notes that a tile runs from `start` to the stream's position, and pads it to an even length.
  void EndTile(dng_stream& stream, uint32_t tile, uint64_t start);

 private:
  tiff_tag& fOffsets;
  tiff_tag& fByteCounts;
};
