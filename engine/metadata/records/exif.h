#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/core/fingerprint.h"
#include "foundation/core/rational.h"
#include "foundation/text/string.h"
#include "metadata/records/date_time.h"
#include "metadata/records/tag_values.h"

class dng_shared;
class dng_stream;
class dng_vector;
struct TagEntry;

/// The value of an enumerated EXIF field that the picture does not have.
inline constexpr uint32_t kExifAbsent = 0xFFFFFFFF;

/// Degrees, minutes and seconds, or hours, minutes and seconds.
using Sexagesimal = std::array<dng_urational, 3>;

/// Where the picture was taken. Split from dng_exif only so that it can be copied and cleared as a whole.
struct ExifGPS {
  uint32_t fGPSVersionID = 0;
  dng_string fGPSLatitudeRef;
  Sexagesimal fGPSLatitude;
  dng_string fGPSLongitudeRef;
  Sexagesimal fGPSLongitude;
  uint32_t fGPSAltitudeRef = kExifAbsent;
  dng_urational fGPSAltitude;
  Sexagesimal fGPSTimeStamp;
  dng_string fGPSSatellites;
  dng_string fGPSStatus;
  dng_string fGPSMeasureMode;
  dng_urational fGPSDOP;
  dng_string fGPSSpeedRef;
  dng_urational fGPSSpeed;
  dng_string fGPSTrackRef;
  dng_urational fGPSTrack;
  dng_string fGPSImgDirectionRef;
  dng_urational fGPSImgDirection;
  dng_string fGPSMapDatum;
  dng_string fGPSDestLatitudeRef;
  Sexagesimal fGPSDestLatitude;
  dng_string fGPSDestLongitudeRef;
  Sexagesimal fGPSDestLongitude;
  dng_string fGPSDestBearingRef;
  dng_urational fGPSDestBearing;
  dng_string fGPSDestDistanceRef;
  dng_urational fGPSDestDistance;
  dng_string fGPSProcessingMethod;
  dng_string fGPSAreaInformation;
  dng_string fGPSDateStamp;
  uint32_t fGPSDifferential = kExifAbsent;
  dng_urational fGPSHPositioningError;
};

/// How a picture was captured. Absent values are empty texts, fractions over 0, or the field's initial value.
/// Versions hold their tag's four bytes with the first in the top bits.
class dng_exif : public ExifGPS {
 public:
  static constexpr dng_urational kInfiniteDistance = {0xFFFFFFFF, 1};

  dng_exif();
  dng_exif(const dng_exif&);
  dng_exif& operator=(const dng_exif&);
  virtual ~dng_exif();

  virtual std::unique_ptr<dng_exif> Clone() const;
  void Reset() { *this = dng_exif(); }
  void CopyGPSFrom(const dng_exif& other) { static_cast<ExifGPS&>(*this) = other; }

  /// Returns whether the tag was taken.
  virtual bool ParseTag(dng_stream& stream, dng_shared& shared, const TagEntry& tag);
  /// Fills gaps from related tags, once all are read.
  virtual void PostParse();

  // Setters for raw readers. They ignore values that no camera could mean.

  /// Also sets the shutter speed value. Snapping turns a true time such as 1/64 s into the marked one, 1/60 s.
  void SetExposureTime(double seconds, bool snap = true);
  /// Also sets the aperture value.
  void SetFNumber(double fNumber);
  /// These two take APEX units and yield to an exposure time or f-number that is already known.
  void SetShutterSpeedValue(double apex);
  void SetApertureValue(double apex);
  void SetMaxApertureValue(double apex);
  void SetExposureBias(double stops);
  void SetFocalLength(double millimetres);
  void SetFocalLengthIn35mmFilm(uint32_t millimetres);
  void SetExposureProgram(uint32_t program);
  void SetMeteringMode(uint32_t mode);
  void SetISOSpeedRating(uint32_t rating);
  void SetFlash(uint32_t value, uint32_t knownBits = 0xFFFF);
  void SetApproxFocusDistance(double metres, bool alsoSubjectDistance);
  void SetApproxFocusDistanceInfinity(bool alsoSubjectDistance);
  void SetApproxFocusDistanceRational(dng_urational metres, bool alsoSubjectDistance);
  void SetLensInfo(double minFocal, double maxFocal, double fNumberAtMin, double fNumberAtMax);
  void SetLensDistortInfo(const dng_vector& coefficients);
  void SetMake(std::string_view text);
  void SetModel(std::string_view text);
  void SetCameraSerialNumber(std::string_view text);

  dng_urational FocusDistance() const { return fSubjectDistance.IsValid() ? fSubjectDistance : fApproxFocusDistance; }
  bool HasFocalPlaneResolutionUnit() const;
  bool HasLensDistortInfo() const;
  bool HasVersion0230OrLater() const { return fExifVersion >= 0x30323330; }

  static double SnapExposureTime(double seconds);
  static dng_urational EncodeFNumber(double fNumber);
  static double FNumberToApertureValue(double fNumber);

  dng_string fImageDescription;
  dng_string fMake;
  dng_string fModel;
  dng_string fSoftware;
  dng_string fArtist;
  dng_string fCopyright;
  dng_string fCopyright2;  ///< The editor's notice, where the first is the photographer's.
  dng_string fUserComment;

  dng_date_time_info fDateTime;
  dng_date_time_origin fDateTimeOrigin;
  dng_date_time_info fDateTimeOriginal;
  dng_date_time_origin fDateTimeOriginalOrigin;
  dng_date_time_info fDateTimeDigitized;
  dng_date_time_origin fDateTimeDigitizedOrigin;
  /// Which of the three dates the file gave a zone, in its offset tags or in the XMP, which are written again with the
  /// zone that the date has then. A date without one gets the computer's zone in XMP, and no tag that would claim it
  /// for the camera; so does a date that an XMP of another time and no zone replaces.
  struct ZonesGiven {
    bool fDateTime = false;
    bool fOriginal = false;
    bool fDigitized = false;

    bool operator==(const ZonesGiven&) const = default;
  } fZonesGiven;

  uint32_t fTIFFEPStandardID = 0;
  uint32_t fExifVersion = 0;
  uint32_t fFlashpixVersion = 0;

  dng_urational fExposureTime;
  dng_urational fFNumber;
  dng_srational fShutterSpeedValue;
  dng_urational fApertureValue;
  dng_srational fBrightnessValue;
  dng_srational fExposureBiasValue;
  dng_urational fMaxApertureValue;
  dng_urational fFocalLength;
  dng_urational fDigitalZoomRatio;
  dng_urational fExposureIndex;
  dng_urational fSubjectDistance;
  dng_urational fGamma;
  dng_urational fBatteryLevel;
  dng_string fBatteryLevelText;

  uint32_t fExposureProgram = kExifAbsent;
  uint32_t fMeteringMode = kExifAbsent;
  uint32_t fLightSource = kExifAbsent;
  uint32_t fFlash = kExifAbsent;
  uint32_t fFlashMask = 0xFFFF;  ///< The bits of fFlash that are known.
  uint32_t fSensingMethod = kExifAbsent;
  uint32_t fColorSpace = kExifAbsent;
  uint32_t fFileSource = kExifAbsent;
  uint32_t fSceneType = kExifAbsent;
  uint32_t fCustomRendered = kExifAbsent;
  uint32_t fExposureMode = kExifAbsent;
  uint32_t fWhiteBalance = kExifAbsent;
  uint32_t fSceneCaptureType = kExifAbsent;
  uint32_t fGainControl = kExifAbsent;
  uint32_t fContrast = kExifAbsent;
  uint32_t fSaturation = kExifAbsent;
  uint32_t fSharpness = kExifAbsent;
  uint32_t fSubjectDistanceRange = kExifAbsent;
  uint32_t fSelfTimerMode = kExifAbsent;
  uint32_t fImageNumber = kExifAbsent;
  uint32_t fFocalLengthIn35mmFilm = 0;

  std::array<uint32_t, 3> fISOSpeedRatings{};
  uint32_t fSensitivityType = 0;
  uint32_t fStandardOutputSensitivity = 0;
  uint32_t fRecommendedExposureIndex = 0;
  uint32_t fISOSpeed = 0;
  uint32_t fISOSpeedLatitudeyyy = 0;
  uint32_t fISOSpeedLatitudezzz = 0;

  uint32_t fSubjectAreaCount = 0;
  std::array<uint32_t, 4> fSubjectArea{};

  uint32_t fComponentsConfiguration = 0;
  dng_urational fCompressedBitsPerPixel;
  uint32_t fPixelXDimension = 0;
  uint32_t fPixelYDimension = 0;
  dng_urational fFocalPlaneXResolution;
  dng_urational fFocalPlaneYResolution;
  uint32_t fFocalPlaneResolutionUnit = kExifAbsent;

  uint32_t fCFARepeatPatternRows = 0;
  uint32_t fCFARepeatPatternCols = 0;
  CFAPattern fCFAPattern;  ///< kColorKeyNone outside the pattern.

  dng_fingerprint fImageUniqueID;

  dng_string fInteroperabilityIndex;
  uint32_t fInteroperabilityVersion = 0;
  dng_string fRelatedImageFileFormat;
  uint32_t fRelatedImageWidth = 0;
  uint32_t fRelatedImageLength = 0;

  dng_string fCameraSerialNumber;
  std::array<dng_urational, 4> fLensInfo;  ///< Shortest and longest focal length, then the f-number at each.
  dng_string fLensID;
  dng_string fLensMake;
  dng_string fLensName;
  dng_string fLensSerialNumber;
  bool fLensNameWasReadFromExif = false;
  dng_urational fApproxFocusDistance;
  dng_srational fFlashCompensation;
  dng_string fOwnerName;
  dng_string fFirmware;
  dng_string fTitle;
  std::array<dng_srational, 4> fLensDistortInfo;

 protected:
  virtual bool Parse_ifd0(dng_stream& stream, dng_shared& shared, const TagEntry& tag);
  virtual bool Parse_ifd0_main(dng_stream& stream, dng_shared& shared, const TagEntry& tag);
  virtual bool Parse_ifd0_exif(dng_stream& stream, dng_shared& shared, const TagEntry& tag);
  virtual bool Parse_gps(dng_stream& stream, dng_shared& shared, const TagEntry& tag);
  virtual bool Parse_interoperability(dng_stream& stream, dng_shared& shared, const TagEntry& tag);
};

/// The record that the raw engine's hosts make.
class zv_exif : public dng_exif {
 public:
  std::unique_ptr<dng_exif> Clone() const override;

  bool HasOptionalFields() const { return FocusDistance().IsValid(); }

  /// Fills absent fields from the "key: value" lines that some cameras write in place of tags. A bare shutter number
  /// is a reciprocal unless shutterInSeconds is set.
  void ParseExifTextInfo(std::string_view text, bool shutterInSeconds);

 protected:
  bool Parse_ifd0(dng_stream& stream, dng_shared& shared, const TagEntry& tag) override;
};

/// Gives the shared record the camera code of the make and model read so far, unless it has one: zv_exif calls it as
/// it reads the model. The codes are the raw readers' camera data, which the engine's start installs here.
using zv_camera_code_assigner = void (*)(const dng_exif& exif, dng_shared& shared);
void InstallCameraCodeAssigner(zv_camera_code_assigner assign);
