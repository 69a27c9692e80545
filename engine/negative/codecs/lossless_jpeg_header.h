#pragma once

#include <cstdint>
#include <vector>

#include "jpeg/common/format.h"

class dng_stream;

/// What the segments before a lossless scan say.
struct LosslessJPEGHeader {
  enum class Layout {
    kPlain,
    kYCbCr422,
    kYCbCr420,
    kPairs,  ///< Two codes and then their two values, without byte stuffing.
  };

  /// Leaves the stream at the start of the coded data.
  static LosslessJPEGHeader Read(dng_stream& stream);

  uint32_t Components() const { return static_cast<uint32_t>(fTables.size()); }
  uint32_t SamplesPerRow() const { return fWidth * Components(); }

  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  uint32_t fPrecision = 0;
  uint32_t fPointTransform = 0;
  uint32_t fPredictor = 0;
  uint32_t fRestartInterval = 0;  ///< In pixels; 0 for none.
  Layout fLayout = Layout::kPlain;
  std::vector<ZQJPEG::HuffmanRecord> fTables;  ///< One for each component of the scan.
};

/// Moves past the next marker, whatever lies before it.
uint8_t ReadNextMarker(dng_stream& stream);
