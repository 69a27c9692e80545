#pragma once

// DNG files of a pixel-shift capture, as Pentax's bodies write its four frames into one file.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "support/files.h"
#include "support/tiff_builder.h"

namespace test {

/// The sample of 16 bits that frame `frame` (0 to 3) holds at a row and column.
uint16_t PixelShiftSample(uint32_t frame, uint32_t row, uint32_t col);

struct PixelShiftLayout {
  uint32_t fWidth = 8;
  uint32_t fHeight = 6;
  bool fFlagged = true;         ///< The maker note flags the capture.
  uint32_t fChained = 3;        ///< Directories chained after the first, each a small picture of its own.
  bool fSubDirectories = true;  ///< Each of the chained directories holds a frame beneath it.
  /// Changes the directory of a frame (0 the main image) as a test needs it, after its tags are set.
  std::function<void(uint32_t frame, TiffDirectory&)> fEdit;
  /// OpcodeList1, 2 and 3 of the main image, as a file stores them.
  std::array<std::optional<Bytes>, 3> fOpcodeLists;
  bool fMask = false;        ///< A transparency mask beneath the main image, half of it transparent.
  bool fReducedRaw = false;  ///< A linear raw of half the size beneath the main image.
  std::function<void(TiffDirectory&)> fEditReducedRaw;  ///< Changes its directory, after its tags are set.
  /// The sample of a frame at a row and column.
  std::function<uint16_t(uint32_t frame, uint32_t row, uint32_t col)> fSample = PixelShiftSample;
};

/// A pixel shift as the camera writes it into a DNG: the first frame in the main image, each of the others beneath a
/// directory of its own chained after the first, and the maker note, which flags the capture, in the private data.
/// The frames are 16-bit RGGB mosaics, uncompressed, with black levels 256 and 258 and a white of 16383, and samples
/// that PixelShiftSample gives unless the layout says otherwise.
Bytes PixelShiftDNG(const PixelShiftLayout& layout = {});

/// An opcode list as a file stores it, big-endian: one MapPolynomial of every plane of a picture of `height` x
/// `width` that scales by `factor`.
Bytes ScalingOpcodeList(double factor, uint32_t height, uint32_t width);

}  // namespace test
