#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "foundation/core/point.h"
#include "foundation/core/rect.h"

class dng_host;
class dng_pixel_buffer;
class dng_image;
class dng_metadata;
class dng_stream;

class zv_jpeg_quality {
 public:
  static constexpr uint32_t kDefaultLevel = 6;
  static constexpr uint32_t kMaxLevel = 12;

  zv_jpeg_quality() = default;
  /// Raises kErrorProgram above kMaxLevel.
  explicit zv_jpeg_quality(uint32_t level);

  bool IsExplicit() const { return fExplicit; }
  uint32_t Level() const { return fLevel; }

 private:
  bool fExplicit = false;
  uint32_t fLevel = kDefaultLevel;
};

/// What becomes of the XMP that does not fit into one segment.
enum class JPEGXMPMode : int32_t { kStandardOnly = 0, kExtended = 3 };

struct zv_jpeg_export_options {
  zv_jpeg_quality fQuality = {};
  bool fWriteXMP = true;
  bool fWriteEXIF = true;
  bool fWriteIPTC = true;
  bool fWriteICCProfile = true;
  JPEGXMPMode fXMPMode = JPEGXMPMode::kExtended;
  /// The size that was asked for; noted in the file when both sides are above 0.
  dng_point fReferenceSize = {};
  /// Goes into the EXIF block, unless it is 0.
  double fDotsPerInch = 0;
};

/// Writes a rendered, upright image: in grey when it has fewer than three planes, else in colour. The metadata, which
/// may be null, is left as it is; the file gets a copy that describes the new picture. The stream is flushed.
///
/// Raises kErrorTooLargeForJPEG for a side above 65535 pixels.
void WriteJPEGWithMetadata(dng_host& host, dng_stream& stream, const dng_image& image,
                           const zv_jpeg_export_options& options, const dng_metadata* metadata,
                           std::span<const uint8_t> iccProfile);

/// Fills a band of 8-bit rows of the picture, or makes it a view of the same rows, interleaved, in memory that holds
/// them until the next band is asked for. The bands come from the top down, each once.
using zv_jpeg_rows = std::function<void(dng_pixel_buffer& band)>;

/// The same for a picture of 1 or 3 planes of 8 bits that is made as the encoder asks for its rows, so that it never
/// needs to be held whole.
void WriteJPEGWithMetadata(dng_host& host, dng_stream& stream, const dng_rect& bounds, uint32_t planes,
                           const zv_jpeg_rows& getRows, const zv_jpeg_export_options& options,
                           const dng_metadata* metadata, std::span<const uint8_t> iccProfile);
