#pragma once

#include <cstdint>

#include "negative/writer/directory.h"

class dng_metadata;

/// Spreads a picture's EXIF record and maker note over the main directory, which must outlive it, and the EXIF and GPS
/// directories, which it holds.
class dng_exif_tag_set {
 public:
  enum class Container { kTIFF, kDNG };

  /// Null metadata adds nothing.
  dng_exif_tag_set(dng_tiff_directory& main, const dng_metadata* metadata, Container container);

  /// Tells the main directory that the two others will be put at `offset`, and returns the offset behind them.
  uint32_t Locate(uint32_t offset);
  void Put(dng_stream& stream) const;

 private:
  dng_tiff_directory fExif;
  dng_tiff_directory fGPS;
  tiff_tag* fExifLink = nullptr;
  tiff_tag* fGPSLink = nullptr;
};
