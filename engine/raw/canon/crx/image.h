#pragma once

// A CRX stream's geometry and the tables of its header block: tiles, the planes of each tile, the subbands of each
// plane; and the decoding of one plane of one tile at a wavelet level into a buffer of 16-bit samples.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "raw/canon/crx/lines.h"

namespace xlase {

/// The stream description, as a CR3 file's CMP1 box gives it.
struct XlaseHeader {
  int32_t version;
  int32_t width;
  int32_t height;
  int32_t tileWidth;
  int32_t tileHeight;
  int32_t bitsPerSample;
  int32_t planeCount;
  int32_t cfaLayout;
  int32_t encodingType;
  int32_t levels;
  int32_t hasTileColumns;
  int32_t hasTileRows;
  int32_t headerSize;
};

/// Neighbour bits of a tile.
enum TileFlags : uint32_t { kRight = 1, kLeft = 2, kBelow = 4, kAbove = 8 };

struct XlaseSubband {
  uint64_t dataSize = 0;
  uint64_t dataOffset = 0;  ///< The sums of a file's sizes, which must not wrap.
  uint32_t size = 0;
  bool perLineQuantiser = false;
  uint32_t q = 4;
  uint32_t currentQ = 4;
  int32_t qK = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct XlasePlane {
  uint64_t dataOffset = 0;
  uint32_t size = 0;
  bool predictFromPreviousLine = true;
  uint32_t roundedBitsMask = 0;
  std::vector<XlaseSubband> subbands;
};

struct XlaseTile {
  uint32_t flags = 0;
  uint64_t dataOffset = 0;
  uint32_t size = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<XlasePlane> planes;
};

/// Where a tile plane's samples go: `stride` samples a row.
struct XlaseTarget {
  int16_t* start;
  size_t stride;
  uint32_t width;   ///< Samples a row to store.
  uint32_t height;  ///< Rows to store.
};

class XlaseImage {
 public:
  /// The plane geometry (for four planes, half the image's); null with `status` set when it is refused.
  static std::unique_ptr<XlaseImage> Make(const XlaseHeader& planeHeader, Status& status);

  /// Parses the header block at the start of `data` and keeps `data` as the coded bytes. With `headerOnly`, `data` is
  /// the header block alone, and the coded bytes of each tile plane come with DecodeTilePlaneFrom.
  Status SetData(std::span<const uint8_t> data, bool headerOnly = false);

  /// Decodes plane `plane` of tile `tile` at wavelet level `level` (0 to levels) into `target`.
  Status DecodeTilePlane(uint32_t tile, uint32_t plane, uint32_t level, const XlaseTarget& target);

  /// The same from `data`, which holds exactly the bytes that TileDataRange gives.
  Status DecodeTilePlaneFrom(std::span<const uint8_t> data, uint32_t tile, uint32_t plane, uint32_t level,
                             const XlaseTarget& target);

  /// Where the coded bytes of a tile plane start, counted from the end of the header block, and how many of them a
  /// decode at `level` reads: the whole plane at the finest level, else the bands up to that level's.
  Status TileDataRange(uint32_t tile, uint32_t plane, uint32_t level, uint64_t& offset, uint64_t& size) const;

  uint32_t TileCount() const { return fTileColumns * fTileRows; }
  uint32_t Levels() const { return fLevels; }
  const XlaseHeader& PlaneHeader() const { return fHeader; }
  const std::vector<XlaseTile>& Tiles() const { return fTiles; }

 private:
  XlaseImage() = default;
  Status ParseHeaderBlock(std::span<const uint8_t> header);
  Status Decode(uint32_t tile, uint32_t plane, uint32_t level, const XlaseTarget& target, uint64_t origin);
  void LayTiles();
  void SizeSubbands(XlaseTile& tile, XlasePlane& plane) const;

  XlaseHeader fHeader{};
  uint32_t fLevels = 0;
  uint32_t fSubbandCount = 1;
  uint32_t fTileColumnFlag = 0;
  uint32_t fTileRowFlag = 0;
  uint32_t fTileColumns = 0;
  uint32_t fTileRows = 0;
  std::vector<XlaseTile> fTiles;
  std::span<const uint8_t> fData;
};

}  // namespace xlase
