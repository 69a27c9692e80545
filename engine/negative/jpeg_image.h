#pragma once

#include <memory>
#include <vector>

#include "foundation/core/fingerprint.h"
#include "foundation/core/memory.h"
#include "foundation/core/point.h"

class dng_host;

/// Raw data as lossy JPEG tiles, kept so that saving the negative again loses nothing more.
class dng_jpeg_image {
 public:
  /// The digest of the digests of the tiles and then the tables.
  dng_fingerprint FindDigest(dng_host& host) const;

  dng_point fImageSize;
  dng_point fTileSize;
  bool fUsesStrips = false;
  std::unique_ptr<dng_memory_block> fJPEGTables;          ///< May be null.
  std::vector<std::unique_ptr<dng_memory_block>> fTiles;  ///< Row by row.
};
