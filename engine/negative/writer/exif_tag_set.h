#pragma once

#include <cstdint>

#include "negative/writer/directory.h"

class dng_metadata;

/// Spreads a picture's EXIF record and maker note over the main directory, which must outlive it, and the EXIF and GPS
/// directories, which it holds.
class dng_exif_tag_set {
 public:
  /// The EXIF block of a JPEG file also gives the size of its pixels, which the others have in their main directory.
  enum class Container { kTIFF, kDNG, kJPEG };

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
