#pragma once

// TIFF pictures and DNGs of JPEG strips and tiles laid out as their writers lay them out, for the tests of what the
// readers refuse and for the fuzz targets' seeds.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "metadata/records/tag_values.h"
#include "support/files.h"

namespace test {

/// How a finished picture of 8-bit RGB, by default, is laid out and its samples coded.
struct PictureCoding {
  uint32_t fWidth = 8;
  uint32_t fHeight = 6;
  uint16_t fCompression = kCompressionNone;
  uint16_t fPhotometric = kPhotometricRGB;
  uint16_t fBits = 8;
  uint16_t fSampleFormat = kSampleFormatUnsigned;
  uint16_t fPredictor = kPredictorNone;
  uint32_t fByteCounts = UINT32_MAX;  ///< Of how many strips the directory gives the byte counts; 0 leaves the tag out.
  uint16_t fPlanarConfiguration = 1;
  std::vector<uint32_t> fRemoved;  ///< Tags that the directory leaves out.
  bool fTileSize = false;          ///< Whether the directory gives a tile's size beside its strips.
  /// The whole picture in one strip. Without it, the picture is in strips of one row, which hold no samples of the
  /// coding.
  std::optional<Bytes> fStrip;
  std::optional<Bytes> fJPEGTables;
};

Bytes PictureTIFF(const PictureCoding& coding);

/// Where a TIFF writer puts the tables of its JPEG strips.
enum class JPEGTablesIn {
  kEachStrip,            ///< Every strip a whole JPEG stream.
  kTablesTag,            ///< The quantisers and Huffman tables in JPEGTables, as libtiff writes them by default.
  kTablesTagQuantisers,  ///< The quantisers in JPEGTables and each strip's own Huffman tables, as GDAL writes them.
  kTablesTagHuffman,     ///< The Huffman tables in JPEGTables and each strip's own quantisers, as libtiff may.
};

/// A JPEG stream taken apart as a TIFF writer lays it out: its quantisers and its Huffman tables, each a segment with
/// its marker, its frame header, and its scan with the coded data and the end of the image.
struct JPEGParts {
  std::vector<Bytes> fQuantisers;
  std::vector<Bytes> fHuffmanTables;
  Bytes fFrame;
  Bytes fScan;
};

JPEGParts SplitJPEG(const Bytes& jpeg);

/// The strip and the JPEGTables, where it has them, of a TIFF that keeps the JPEG's tables where `tablesIn` says.
std::pair<Bytes, std::optional<Bytes>> LaidOut(const JPEGParts& parts, JPEGTablesIn tablesIn);

/// A TIFF of RGB in a strip of 12-bit JPEG, as libtiff and GDAL write it where they are built with 12-bit JPEG:
/// BitsPerSample 12, 12 and 12 and no SampleFormat or Predictor, and in the strip an extended sequential frame (SOF1)
/// of precision 12 and components R, G and B sampled 1 by 1 with one quantiser and one pair of Huffman tables, and no
/// JFIF or Adobe segment. The coded data are an 8-bit stream's, which are sound 12-bit data of a picture of low
/// contrast.
Bytes TwelveBitJPEGTIFF(JPEGTablesIn tablesIn);

/// A DNG whose one mosaic strip is DCT-coded JPEG with its tables where `tablesIn` says; without it, the encoder's
/// whole stream of a picture of three colours.
Bytes DCTCodedDNG(std::optional<JPEGTablesIn> tablesIn);

/// A DNG whose mosaic tile is DCT-coded JPEG that gives its height after the first scan, in a segment of its own.
Bytes HeightAfterScanDNG();

}  // namespace test
