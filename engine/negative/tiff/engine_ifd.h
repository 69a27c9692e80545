#pragma once

#include <array>
#include <cstdint>

#include "negative/tiff/ifd.h"

/// The directory that the engine's hosts make: with the colour tags of ordinary TIFF files, a few that camera makers
/// use, and a reader that knows baseline JPEG.
class zv_ifd : public dng_ifd {
 public:
  enum class FirstByte { kStrict, kLenient };

  std::unique_ptr<dng_ifd> Clone() const override;
  bool ParseTag(dng_stream& stream, const TagEntry& tag) override;
  bool IsBaselineJPEG() const override;
  bool CanRead() const override;
  void ReadImage(dng_host& host, dng_stream& stream, dng_image& image, dng_jpeg_image* jpegImage = nullptr,
                 dng_fingerprint* jpegDigest = nullptr, const zv_area_function* tileRead = nullptr) const override;

  /// Describes the JPEG stream that the directory embeds, as an image of one strip. False, with nothing changed, when
  /// there is none that can be read. PostParse must follow.
  bool ParseJPEGHeader(dng_stream& stream, FirstByte firstByte = FirstByte::kStrict);

  TagLocation fColorMap;
  TagLocation fICCProfile;  ///< Its count is in bytes.
  TagLocation fGrayResponseCurve;
  std::array<dng_urational, 2> fWhitePoint;
  std::array<dng_urational, 6> fPrimaryChromaticities;

  /// Of a CR2 file: how many slices have the first width, that width, and the width of the last.
  std::array<uint32_t, 4> fCR2Slices{};
  // Private tags without published names.
  uint64_t fTag65001Offset = 0;
  uint32_t fTag64772Value = 0;
};
