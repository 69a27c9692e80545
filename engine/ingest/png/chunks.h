#pragma once

// The structure of a PNG file (ISO/IEC 15948).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/color/chromaticity.h"
#include "foundation/core/point.h"
#include "ingest/embedded_metadata.h"

class dng_stream;

enum class PNGColorType : uint8_t { kGray = 0, kRGB = 2, kPalette = 3, kGrayAlpha = 4, kRGBAlpha = 6 };

/// All that a file says besides its pixels.
struct zv_png_info {
  /// Of a pixel as it is stored.
  uint32_t StoredChannels() const;
  uint64_t StoredRowBytes(uint32_t width) const { return (uint64_t{width} * StoredChannels() * fBitDepth + 7) / 8; }
  bool IsGray() const { return fColorType == PNGColorType::kGray || fColorType == PNGColorType::kGrayAlpha; }
  bool HasAlphaChannel() const {
    return fColorType == PNGColorType::kGrayAlpha || fColorType == PNGColorType::kRGBAlpha;
  }

  dng_point fSize;
  uint32_t fBitDepth = 0;
  PNGColorType fColorType = PNGColorType::kGray;
  bool fInterlaced = false;

  std::vector<uint8_t> fPalette;       ///< Red, green and blue of each entry.
  std::vector<uint8_t> fTransparency;  ///< The opacity of the first entries, or the one colour that is clear.

  bool fIsSRGB = false;
  std::optional<double> fGamma;                                ///< The exponent from linear light to samples.
  std::optional<std::array<dng_xy_coord, 4>> fChromaticities;  ///< White, red, green and blue.
  zv_embedded_metadata fMetadata;

  uint64_t fFirstDataChunk = 0;  ///< The position of its length field.
};

/// Reads and checks every chunk but those of the pixels. An ancillary chunk that is damaged is passed over.
zv_png_info ParsePNG(dng_host& host, dng_stream& stream);
