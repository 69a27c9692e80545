#pragma once

#include "negative/tiff/engine_shared.h"
#include "negative/tiff/info.h"

enum class FileFormat {
  kUnknown,
  kTIFF,  ///< Also DNG, and the raw files that are built like a TIFF.
  kJPEG,
  kPNG,
  kPSD,
  kHEIF,
  kCameraRaw,  ///< In a container of the maker's own.
};

/// What kind of file a stream holds, and for one that is built like a TIFF, its directories.
class zv_info : public dng_info {
 public:
  /// From the start of the stream. A file of no known kind is not an error here.
  void Parse(dng_host& host, dng_stream& stream) override;
  void PostParse(dng_host& host) override;

  /// Raises unless the file is built like a TIFF.
  const zv_shared& Shared() const;

  /// Whether it holds sensor data, so that any finished picture in it is only a preview.
  bool IsCameraRaw() const;

  FileFormat fFormat = FileFormat::kUnknown;

 private:
  bool fHasRawSignature = false;
};
