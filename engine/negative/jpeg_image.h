#pragma once

#include <memory>
#include <vector>

#include "foundation/core/fingerprint.h"
#include "foundation/core/memory.h"
#include "foundation/core/point.h"

class dng_host;
class dng_image;
class dng_image_writer;
class dng_negative;

/// Raw data as lossy JPEG tiles, kept so that saving the negative again loses nothing more.
class dng_jpeg_image {
 public:
  /// Compresses an 8-bit image, at a quality that suits the negative. The writer must know lossy JPEG.
  void Encode(dng_host& host, const dng_negative& negative, dng_image_writer& writer, const dng_image& image);

  /// The digest of the digests of the tiles and then the tables.
  dng_fingerprint FindDigest(dng_host& host) const;

  dng_point fImageSize;
  dng_point fTileSize;
  bool fUsesStrips = false;
  std::unique_ptr<dng_memory_block> fJPEGTables;          ///< May be null.
  std::vector<std::unique_ptr<dng_memory_block>> fTiles;  ///< Row by row.
};

/// What FindDigest makes of the tiles' own digests. The tables may be null.
dng_fingerprint CombineTileDigests(std::span<const dng_fingerprint> digests, const dng_memory_block* tables);
