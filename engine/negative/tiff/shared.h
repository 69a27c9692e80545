#pragma once

#include <cstdint>
#include <vector>

#include "foundation/color/chromaticity.h"
#include "foundation/core/point.h"
#include "negative/profiles/camera_profile_info.h"

class dng_exif;
class dng_host;

/// What a TIFF or DNG file says once for all of its images.
class dng_shared {
 public:
  virtual ~dng_shared() = default;

  /// Returns whether the tag was taken.
  virtual bool ParseTag(dng_stream& stream, dng_exif& exif, const TagEntry& tag);
  /// For a DNG, gives absent tags their defaults and settles contradictions.
  virtual void PostParse(dng_host& host, dng_exif& exif);
  /// Raises kErrorUnsupportedDNG for a file that needs a newer reader.
  virtual bool IsValidDNG() const;

  bool IsDNG() const { return fDNGVersion != kDNGVersionNone; }
  uint32_t ColorPlanes() const { return fCameraProfile.fColorPlanes; }

  // Offsets of directories from the TIFF header; 0 when absent.
  uint64_t fExifIFD = 0;
  uint64_t fGPSInfo = 0;
  uint64_t fInteroperabilityIFD = 0;
  uint64_t fKodakKDCPrivateIFD = 0;
  uint64_t fKodakDCRPrivateIFD = 0;

  // Blocks, whose counts are in bytes.
  TagLocation fXMP;
  TagLocation fIPTC;
  TagLocation fMakerNote;
  TagLocation fDNGPrivateData;
  TagLocation fOriginalRawFileData;
  TagLocation fAsShotICCProfile;
  TagLocation fCurrentICCProfile;

  uint32_t fMakerNoteSafety = 0;
  uint32_t fDNGVersion = kDNGVersionNone;
  uint32_t fDNGBackwardVersion = kDNGVersionNone;
  dng_string fUniqueCameraModel;
  dng_string fLocalizedCameraModel;

  dng_camera_profile_info fCameraProfile;
  std::vector<dng_camera_profile_info> fExtraCameraProfiles;
  dng_string fAsShotProfileName;
  dng_matrix fCameraCalibration1;
  dng_matrix fCameraCalibration2;
  dng_string fCameraCalibrationSignature;
  dng_vector fAnalogBalance;
  dng_vector fAsShotNeutral;
  dng_xy_coord fAsShotWhiteXY;
  dng_matrix fAsShotPreProfileMatrix;
  dng_matrix fCurrentPreProfileMatrix;
  uint32_t fColorimetricReference = kSceneReferred;

  dng_srational fBaselineExposure = {0, 1};
  dng_urational fBaselineNoise = {1, 1};
  dng_urational fNoiseReductionApplied;
  dng_urational fBaselineSharpness = {1, 1};
  dng_urational fLinearResponseLimit = {1, 1};
  dng_urational fShadowScale = {1, 1};
  bool fHasBaselineExposure = false;
  bool fHasShadowScale = false;

  dng_fingerprint fRawImageDigest;
  dng_fingerprint fNewRawImageDigest;
  dng_fingerprint fRawDataUniqueID;
  dng_string fOriginalRawFileName;
  dng_fingerprint fOriginalRawFileDigest;

  dng_point fOriginalDefaultFinalSize;
  dng_point fOriginalBestQualityFinalSize;
  dng_urational fOriginalDefaultCropSizeH;
  dng_urational fOriginalDefaultCropSizeV;

 protected:
  virtual bool Parse_ifd0(dng_stream& stream, dng_exif& exif, const TagEntry& tag);
  virtual bool Parse_ifd0_exif(dng_stream& stream, dng_exif& exif, const TagEntry& tag);

 private:
  bool ParseColorTag(dng_stream& stream, const TagEntry& tag);
  void ParseExtraCameraProfiles(dng_stream& stream, const TagEntry& tag);
  void SettleVersions();
  void SettleColor();

  uint32_t fExtraProfilesTried = 0;
};
