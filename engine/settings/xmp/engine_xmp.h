#pragma once

#include "metadata/xmp/xmp.h"

class zv_file;

/// The XMP of every negative. It knows of two mistakes that cameras and older software have left in files.
class zv_xmp final : public dng_xmp {
 public:
  using dng_xmp::dng_xmp;

  std::unique_ptr<dng_xmp> Clone() const override { return std::make_unique<zv_xmp>(*this); }
  void SyncApproxFocusDistance(dng_exif& exif, dng_sync_options options) override;
  void SyncLensName(dng_exif& exif) override;
};

/// The longest file of settings that is read. The whole file is read into memory and parsed into a tree several times
/// its size, so a file of gigabytes would take the memory that the pictures need; settings with their masks and tables
/// stay far below this.
inline constexpr uint64_t kLargestXMPFile = uint64_t(64) << 20;

/// Raises kErrorBadFormat for a file that is empty, longer than kLargestXMPFile or not XMP.
void ReadXMPFromFile(const zv_file& file, dng_xmp& xmp);

/// Stars from 0 to 5, or -1 for a rejected picture.
std::optional<double> ReadRatingFromXMP(const dng_xmp& xmp);
/// Nothing, or a value out of range, removes the rating.
void WriteRatingToXMP(dng_xmp& xmp, std::optional<double> rating);

dng_string ReadLabelFromXMP(const dng_xmp& xmp);
