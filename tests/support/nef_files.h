#pragma once

// Nikon raw data for tests, written by encoders of our own.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/tiff_builder.h"

namespace test {

/// Samples row by row, with their size.
struct Mosaic {
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  std::vector<uint16_t> fSamples;

  uint16_t At(uint32_t row, uint32_t column) const { return fSamples[size_t{row} * fWidth + column]; }
};

/// A smooth mosaic with a red, a green and a blue level per 2x2 cell, and some noise, from 0 to `maximum`.
Mosaic SceneMosaic(uint32_t width, uint32_t height, uint16_t maximum, uint32_t seed = 1);

struct NikonCoding {
  uint32_t fTable = 2;
  uint32_t fSplitRow = 0;  ///< From this row on the next table codes the differences; 0 for none.
  uint32_t fBits = 12;
  std::array<uint16_t, 4> fPredictors = {2048, 2048, 2048, 2048};
};

struct CodedMosaic {
  Bytes fBytes;
  Mosaic fDecoded;  ///< What a decoder makes of them: the samples, or where a table cannot code a difference exactly,
                    ///< the nearest that it can.
};

/// Huffman-codes the samples, with a difference from the sample two columns to the left, or in the first two
/// columns from the last first two of the same row parity.
CodedMosaic EncodeNikonHuffman(const Mosaic& mosaic, const NikonCoding& coding);
/// The rows of `band` repeated down to `height` rows, each coded once for each of its tables: the band's first two
/// samples of each row must be the coding's predictors for its row parity, so that each row's codes follow from its
/// own samples, and its height must be even.
CodedMosaic EncodeNikonHuffmanRepeating(const Mosaic& band, uint32_t height, const NikonCoding& coding);

/// How a NEF stores its samples, as the version of its curve block says.
enum class NefKind {
  kLossyTable,    ///< Older cameras: lossy, with the whole tone table in the file.
  kLossless,      ///< Lossless, with no tone curve.
  kLossyPoints,   ///< Newer cameras: lossy, with 257 curve points and perhaps a split row.
  kUncompressed,  ///< 16-bit words.
  kPacked12,      ///< 12-bit samples, two to three bytes, low bits first, each row of whole pairs.
  kFields,        ///< 12-bit samples packed high bits first, the even rows and then the odd ones.
  kWords12,       ///< 12-bit samples, eight to three little-endian words high bits first, row after row.
  kRows12,        ///< 12-bit samples packed high bits first, row after row, as TIFF packs them.
  kBlocks12,      ///< 12-bit pairs high bits first, five to a block of 16 bytes, each row whole blocks.
};

struct NefOptions {
  std::string fModel = "NIKON D2H";
  NefKind fKind = NefKind::kLossyTable;
  NikonCoding fCoding;
  /// The whole tone table, or the 257 points.
  std::vector<uint16_t> fCurve;
  uint32_t fISO = 200;
  bool fBigEndian = true;
  /// A second picture of the same size after the first, as small raws have.
  const Mosaic* fSecond = nullptr;
  /// Adds entries of the maker note's own, such as the white balance of the shot.
  std::function<void(TiffDirectory& note)> fNote;
  /// Rows of packed 12-bit samples padded to a multiple of 16 bytes.
  bool fPaddedRows = false;
  /// The height that the raw directory gives, where it is more than the mosaic's, to try a size without coding all
  /// of it: uncompressed data are followed by zeros to its count, coded data are the mosaic's alone.
  uint32_t fClaimedHeight = 0;
  /// The mosaic's rows repeated down to this height, where it is more than the mosaic's: a frame of a sensor's size is
  /// coded in the time of its band (see `EncodeNikonHuffmanRepeating` for the band that coded data take).
  uint32_t fRepeatToHeight = 0;
  /// Changes the raw data's directory, such as its colour mode.
  std::function<void(TiffDirectory& raw)> fRaw;
};

struct NefFile {
  Bytes fBytes;
  Mosaic fSamples;  ///< As they are stored, before any tone curve.
  /// Where the maker note's block of predictors and curve lies in the file; 0 for none.
  uint64_t fCurveBlockOffset = 0;
  uint64_t fCurveBlockSize = 0;
};

/// A NEF as the camera writes it: a thumbnail in the first directory, the raw data in a sub-directory, and in the
/// EXIF maker note the block of predictors, curve and split row.
NefFile MakeNEF(const Mosaic& mosaic, const NefOptions& options);

/// Every sample of the file's first picture as LibRaw's unprocessed_raw gives it, through the file's tone curve.
Mosaic SamplesByLibRaw(const Bytes& file);

}  // namespace test
