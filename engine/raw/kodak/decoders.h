#pragma once

// The pixel coding of Kodak's raw files. Compression 65000 stores each row in chunks (256 samples of a mosaic, or 128
// columns of a pair of YCbCr rows) whose ends a table gives relative to the first data byte; a chunk is either coded
// as differences of 4-bit lengths or packed as 12-bit samples. What a file leaves uncoded is written as 0. The end of
// the stream raises kErrorEndOfFile.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "jpeg/common/format.h"
#include "raw/kit/block_bytes.h"

class dng_host;
class dng_image;
class dng_stream;

/// The chunks of the 65000 coding, cut out of the file: where each ends, counted from the first one's start, and the
/// bytes from there to the furthest end.
struct KodakChunks {
  std::vector<uint32_t> fEnds;
  BlockBytes fBytes;
};

/// The chunk table at `table`, ceil(width / 256) entries a row of a mosaic or ceil(width / 128) a pair of rows of
/// YCbCr, and the chunks from `data` on. An end outside the stream raises kErrorBadFormat.
KodakChunks ReadKodakChunks(dng_host& host, dng_stream& stream, uint64_t table, uint64_t data, const dng_image& image,
                            bool ycbcr);

/// Mosaic data into plane 0.
void DecodeKodakCompressed65000(dng_host& host, const KodakChunks& chunks, dng_image& image);

/// YCbCr data into three planes, two rows at a time. An uncompressed chunk raises kErrorBadFormat.
void DecodeKodakYCbCr65000(dng_host& host, const KodakChunks& chunks, dng_image& image);

/// The bands of 32 rows of Kodak's Huffman coding, cut out of the file: each from the offset that the table at `data`
/// gives it, as many bytes as its rows can take. A band outside the file raises kErrorBadFormat.
std::vector<BlockBytes> ReadKodakHuffmanBands(dng_host& host, dng_stream& stream, uint64_t data,
                                              const dng_image& image);

/// Kodak's 8-bit Huffman coding into plane 0, a band at a time; each sample is coded as its difference from a mean of
/// two neighbours of its own colour. The code tables are those for samples whose row and column add up to an even
/// number and to an odd one; their symbols are difference lengths.
void DecodeKodakHuffman(dng_host& host, std::span<const BlockBytes> bands, dng_image& image);
const ZQJPEG::HuffmanRecord& KodakHuffmanTable(bool odd);

/// The row and column black offsets, smoothed in place by three running means of 65 values, reflected through the
/// end values at both ends. A table of fewer than 33 values is too short to reflect and stays as it is.
void SmoothKodakBlacks(dng_host& host, std::span<double> values);
