#pragma once

// Pentax PEF files for tests, with an encoder of their Huffman coding.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "negative/tiff/engine_shared.h"
#include "support/files.h"
#include "support/nef_files.h"

namespace test {

/// The camera's own code description, as the maker note gives it: a length and a code for each difference length.
struct PentaxCodes {
  uint32_t fKind = 1;  ///< 1 for 13 symbols, 3 for 15.
  uint16_t fFirstPredictor = 0;
  std::vector<uint8_t> fLengths;  ///< By symbol; codes are given to them in order, shortest first.
};

/// Codes that the built-in table does not use: shorter for small differences, and all 15 symbols.
PentaxCodes CameraCodes(uint32_t kind);

/// The description that the maker note's entry of the codes gives the decoder; an empty one without them.
zv_pentax_values::Huffman PentaxDescription(const std::optional<PentaxCodes>& codes);

/// Huffman-codes the samples, with the camera's codes or, without them, the built-in table.
Bytes EncodePentaxHuffman(const Mosaic& mosaic, const std::optional<PentaxCodes>& codes);
/// The rows of `band` repeated down to `height` rows, each coded once: the first two samples of each of its rows must
/// be the first predictor, so that each row's codes follow from its own samples, and its height must be even.
Bytes EncodePentaxHuffmanRepeating(const Mosaic& band, uint32_t height, const std::optional<PentaxCodes>& codes);

/// kPacked12 is 12-bit samples, two to three bytes, low bits first.
enum class PefData { kHuffman, kUncompressed, kPackBits, kPacked12 };

struct PefOptions {
  std::string fMake = "PENTAX Corporation";
  std::string fModel = "PENTAX *ist D";
  PefData fData = PefData::kHuffman;
  std::optional<PentaxCodes> fCodes;  ///< Without them, the built-in table.
  /// Top, left, bottom, right, 0 for 2 short of the raw's edge; the maker note holds them as the cameras write them,
  /// left, top, width and height.
  std::array<uint16_t, 4> fCrop = {2, 4, 0, 0};
  std::array<uint16_t, 4> fBlacks = {64, 65, 66, 67};
  uint32_t fWhite = 0;
  bool fDynamicRange = false;
  uint32_t fISO = 200;
  /// Four frames for a pixel-shift capture, in the first directory and three beneath it; else the first alone.
  std::vector<Mosaic> fFrames;
  bool fBigEndian = true;
  /// Width and height for the directories to claim in place of the frames' own; 0 for theirs.
  uint32_t fClaimedWidth = 0;
  uint32_t fClaimedHeight = 0;
  /// The rows of Huffman-coded frames repeated down to this height, where it is more than theirs: a frame of a
  /// sensor's size is coded in the time of its band (see `EncodePentaxHuffmanRepeating`).
  uint32_t fRepeatToHeight = 0;
};

/// A PEF as the camera writes it: the mosaic in the first directory, and a maker note with the crop, the levels and
/// perhaps the code description.
Bytes MakePEF(const PefOptions& options);

}  // namespace test
