#pragma once

// The Huffman-coded raw data of Nikon cameras: a difference per sample from the sample two columns to the left, or
// for the first two columns of a row from the last such sample of the same row parity.

#include <array>
#include <cstdint>
#include <span>

#include "jpeg/common/format.h"

class dng_host;
class dng_image;
class dng_stream;

/// The code tables by index: 12-bit lossy, the same after the split row, 12-bit lossless, 14-bit lossy, the same after
/// the split row, 14-bit lossless. A symbol is a difference length, with a left shift in its high nibble.
inline constexpr uint32_t kNikonTableCount = 6;
const ZQJPEG::HuffmanRecord& NikonCodeTable(uint32_t index);

/// How the coded data of one picture are coded.
struct NikonCodedData {
  std::array<uint16_t, 4> fPredictors{};  ///< The starting values.
  uint64_t fByteCount = 0;                ///< As the directory gives it, only to share the work; 0 for unknown.
  uint32_t fTableIndex = 0;
  uint32_t fSplitRow = 0;  ///< The row from which the next table codes the data; 0 for none.
  uint32_t fBits = 12;
  int32_t fLastCropRow = 0;  ///< Data that end from 4 rows below it on only leave the rest of the picture black.
};

/// The four 16-bit starting values at `offset`, in the stream's byte order.
std::array<uint16_t, 4> ReadNikonPredictors(dng_stream& stream, uint64_t offset);

/// The most bytes that the codes of the image can take: the rest of a file need not be read.
uint64_t NikonMostCodedBytes(const dng_image& image);

/// Decodes the codes into plane 0 of a 16-bit image. Raises kErrorEndOfFile when the data end above the rows that may
/// be missing.
void ReadNikonCompressed(dng_host& host, std::span<const uint8_t> codes, const NikonCodedData& data, dng_image& image);
