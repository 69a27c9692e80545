// Which tag fills which field of dng_exif. Cameras get types and counts wrong often enough that a value is converted
// from whatever is there, unless a mismatch would make nonsense of it.

#include <tuple>

#include "metadata/records/exif.h"
#include "metadata/records/tag_reader.h"

namespace {

// Routes each tag first by the directory it came from and then by its code, to a field of the
// record. ParseTag picks the tables to try; a table returns false for a code it does not know or a
// value it refuses, and the tag may then go to the next one. Plain values are read straight into
// their field through a TagReader. Parse_ifd0_exif hands the codes that it does not list to
// ParseDerivedTag, for values that need a setter, a check or a second field. The helpers take
// their bytes from the shared stream in order, so the sequence of reads matters.
bool ParseCaptureDate(dng_stream& stream, const TagEntry& tag, dng_date_time_info& date, dng_date_time_origin& origin) {
  // Taken before the text is read, because reading moves the stream and the origin has to point at
  // the start of the value.
  const uint64_t position = stream.PositionInOriginalFile();
  const auto value = ParseDateTimeTag(stream, tag);
  if (!value) return false;
  // Only the date and its origin change. The zone and the subseconds have tags of their own, which
  // may come before this one, so replacing the whole record would lose them.
  date.fDateOnly = false;
  date.fDateTime = *value;
  origin = {position, dng_date_time_origin::Format::kExifText};
  return true;
}

/// "+02:00", as a camera writes it; blanks where the camera did not know.
bool ParseOffsetTime(const TagReader& read, const TagEntry& tag, dng_date_time_info& date, bool& given) {
  if (tag.fType != kTypeAscii) return false;
  const dng_time_zone zone = dng_time_zone::ReadExif(read.Next<dng_string>().View());
  // An unreadable zone leaves both the date's zone and the flag alone, so a zone set earlier by
  // ParseTimeZones survives a blank offset tag.
  if (!zone.IsValid()) return false;
  date.fTimeZone = zone;
  given = true;
  return true;
}

/// Cameras write 0 where they do not know.
void ClearIfZero(dng_urational& value) {
  // A fraction such as 0/1 would otherwise pass for a known value. Once cleared, it counts as
  // absent, like a field that was never read.
  if (value.n == 0) value.Clear();
}

// Serves both the IFD 0 lens tag and the Exif lens specification, which share the field. Each
// value is cleared on its own, so a lens given as 24/1, 70/1, 0/1, 0/1 keeps its focal lengths and
// loses only the f-numbers.
bool ParseLensInfo(const TagReader& read, dng_exif& exif) {
  if (!read.Exactly(exif.fLensInfo)) return false;
  for (dng_urational& value : exif.fLensInfo) ClearIfZero(value);
  return true;
}

// The first value belongs to the original date and the optional second one to fDateTime, so the
// two reads must stay in this order. fZonesGiven is left alone: here only the offset tags set it.
bool ParseTimeZones(const TagReader& read, const TagEntry& tag, dng_exif& exif) {
  // The tag counts hours and the zone minutes, so -5 becomes -300. The product is formed in 64
  // bits and then clamped, since a wild value times 60 could overflow 32 bits.
  const auto next = [&] { return dng_time_zone{SaturateTo<int32_t>(int64_t{read.Next<int32_t>()} * 60)}; };
  exif.fDateTimeOriginal.fTimeZone = next();
  if (tag.fCount > 1) exif.fDateTime.fTimeZone = next();
  return true;
}

/// Unlike the TIFF/EP tag, this one gives the columns first and is stored column by column.
bool ParseCFAPattern(dng_stream& stream, const TagEntry& tag, dng_exif& exif) {
  // The two 16-bit counts read below, ahead of the one-byte colours.
  constexpr uint32_t kHeaderSize = 4;
  if (tag.fCount <= kHeaderSize) return false;
  const uint32_t cols = stream.Get_uint16();
  const uint32_t rows = stream.Get_uint16();
  // Everything is checked before a field changes, so a refused tag leaves an earlier pattern
  // whole. A 2 by 2 pattern needs a count of 4 + 2 * 2 = 8. A side of 0 fails too, as it would
  // need a count of exactly 4, which was turned away above.
  if (rows > kMaxCFAPattern || cols > kMaxCFAPattern || tag.fCount != kHeaderSize + rows * cols) return false;

  exif.fCFARepeatPatternRows = rows;
  exif.fCFARepeatPatternCols = cols;
  // The column has to be the outer loop to match the stored order: for 2 by 2, the four bytes go
  // to [0][0], [1][0], [0][1] and [1][1].
  for (uint32_t col = 0; col < cols; ++col) {
    for (uint32_t row = 0; row < rows; ++row) exif.fCFAPattern[row][col] = stream.Get_uint8();
  }
  return true;
}

bool ParseUniqueID(const TagReader& read, const TagEntry& tag, dng_exif& exif) {
  constexpr uint32_t kDigits = 32;
  // The count includes the text's closing zero byte, hence 33 for 32 digits.
  if (tag.fType != kTypeAscii || tag.fCount != kDigits + 1) return false;
  const auto text = read.Next<dng_string>();
  const auto id = dng_fingerprint::FromUtf8HexString(text);
  // The count covers only the stored bytes, and the text read from them can be shorter, so its own
  // length is checked as well.
  if (!id || text.Length() != kDigits) return false;
  exif.fImageUniqueID = *id;
  return true;
}

/// The tags that need more than reading a value into a field.
bool ParseDerivedTag(dng_stream& stream, const TagEntry& tag, dng_exif& exif) {
  const TagReader read(stream, tag);
  const auto nextUnsigned = [&] { return read.Next<dng_urational>().As_real64(); };
  switch (tag.fCode) {
    // Where a setter is used, true means that the tag was recognised, not that its value was kept:
    // the setter may ignore the value and leave the field absent.
    case kTagExposureTime: exif.SetExposureTime(nextUnsigned()); return true;
    case kTagFNumber: exif.SetFNumber(nextUnsigned()); return true;
    // Read as signed, because times longer than a second have negative APEX values: 4 s is -2. It
    // yields to an exposure time that is already known.
    case kTagShutterSpeedValue: exif.SetShutterSpeedValue(read.Next<dng_srational>().As_real64()); return true;
    case kTagApertureValue: exif.SetApertureValue(nextUnsigned()); return true;
    case kTagSubjectDistance: exif.SetApproxFocusDistanceRational(read.Next<dng_urational>(), true); return true;
    // This and the next two read a fixed number of bytes, whatever type the tag declares.
    case kTagFileSource: exif.fFileSource = stream.Get_uint8(); return true;
    case kTagSceneType: exif.fSceneType = stream.Get_uint8(); return true;
    case kTagSensitivityType: exif.fSensitivityType = stream.Get_uint16(); return true;
    case kTagTimeZoneOffset: return ParseTimeZones(read, tag, exif);
    case kTagCFAPatternExif: return ParseCFAPattern(stream, tag, exif);
    case kTagImageUniqueID: return ParseUniqueID(read, tag, exif);
    case kTagLensSpecification: return ParseLensInfo(read, exif);
    case kTagFocalLength:
      read(exif.fFocalLength);
      // A zero is made absent so that ReadFocalLength, which fills only an invalid focal length,
      // can still supply one from the camera's text.
      ClearIfZero(exif.fFocalLength);
      return true;
    case kTagSubjectArea:
    case kTagSubjectLocation:
      // Checked before the count is stored, since fSubjectAreaCount tells how many of the four
      // elements of fSubjectArea mean anything and must not exceed them.
      if (!CheckTagCount(tag, 2, 4)) return false;
      exif.fSubjectAreaCount = tag.fCount;
      return read.UpTo(exif.fSubjectArea);
    case kTagLensModel:
      read(exif.fLensName);
      // An empty name does not count as read, and it also resets the flag if an earlier tag had
      // set it.
      exif.fLensNameWasReadFromExif = exif.fLensName.NotEmpty();
      return true;
    default: return false;
  }
}

}  // namespace

// A tag of IFD 0 can pass through three tables: its own, the main image's and the Exif one. A tag
// of another directory gets the main image's table only if fInMainIFD is set, and then the table
// of its parent, if there is one.
bool dng_exif::ParseTag(dng_stream& stream, dng_shared& shared, const TagEntry& tag) {
  const bool inIFD0 = tag.fParent == kParentIFD0;
  // The call is virtual, so zv_exif's override sees an IFD 0 tag before the other tables do.
  if (inIFD0 && Parse_ifd0(stream, shared, tag)) return true;
  if ((inIFD0 || tag.fInMainIFD) && Parse_ifd0_main(stream, shared, tag)) return true;
  switch (tag.fParent) {
    // Exif codes are accepted in IFD 0 as well as in the Exif directory, with the same meaning.
    case kParentIFD0:
    case kParentExif: return Parse_ifd0_exif(stream, shared, tag);
    case kParentGPS: return Parse_gps(stream, shared, tag);
    case kParentInteroperability: return Parse_interoperability(stream, shared, tag);
    default: return false;
  }
}

// The codes listed here are taken from IFD 0 alone. Returning false, even after a failed read,
// lets ParseTag go on to the next tables.
bool dng_exif::Parse_ifd0(dng_stream& stream, dng_shared&, const TagEntry& tag) {
  const TagReader read(stream, tag);
  switch (tag.fCode) {
    case kTagImageDescription: return read(fImageDescription);
    case kTagMake: return read(fMake);
    case kTagModel: return read(fModel);
    case kTagSoftware: return read(fSoftware);
    case kTagDateTime: return ParseCaptureDate(stream, tag, fDateTime, fDateTimeOrigin);
    case kTagArtist: return read(fArtist);
    // These two codes and the Exif body serial number all feed one field.
    case kTagKodakCameraSerialNumber:
    case kTagCameraSerialNumber: return read(fCameraSerialNumber);
    // One tag holds both notices. Assigning them together keeps an earlier editor's notice from
    // staying beside a new photographer's notice.
    case kTagCopyright: std::tie(fCopyright, fCopyright2) = ParseDualStringTag(stream, tag); return true;
    case kTagTIFFEPStandardID: return read.Packed(fTIFFEPStandardID);
    case kTagLensInfo: return ParseLensInfo(read, *this);
    default: return false;
  }
}

// These fields have a second set of codes in Parse_ifd0_exif, so a change to how one is read
// usually belongs in both places.
bool dng_exif::Parse_ifd0_main(dng_stream& stream, dng_shared&, const TagEntry& tag) {
  const TagReader read(stream, tag);
  switch (tag.fCode) {
    case kTagFocalPlaneXResolution: return read(fFocalPlaneXResolution);
    case kTagFocalPlaneYResolution: return read(fFocalPlaneYResolution);
    case kTagFocalPlaneResolutionUnit: return read(fFocalPlaneResolutionUnit);
    case kTagSensingMethod: return read(fSensingMethod);
    default: return false;
  }
}

bool dng_exif::Parse_ifd0_exif(dng_stream& stream, dng_shared&, const TagEntry& tag) {
  const TagReader read(stream, tag);
  switch (tag.fCode) {
    // The type picks the field, so a level written as text is kept as text and not forced into a
    // fraction.
    case kTagBatteryLevel: return tag.fType == kTypeAscii ? read(fBatteryLevelText) : read(fBatteryLevel);
    case kTagISOSpeedRatings: return read.UpTo(fISOSpeedRatings);
    case kTagDateTimeOriginal: return ParseCaptureDate(stream, tag, fDateTimeOriginal, fDateTimeOriginalOrigin);
    case kTagDateTimeDigitized: return ParseCaptureDate(stream, tag, fDateTimeDigitized, fDateTimeDigitizedOrigin);
    case kTagOffsetTime: return ParseOffsetTime(read, tag, fDateTime, fZonesGiven.fDateTime);
    case kTagOffsetTimeOriginal: return ParseOffsetTime(read, tag, fDateTimeOriginal, fZonesGiven.fOriginal);
    case kTagOffsetTimeDigitized: return ParseOffsetTime(read, tag, fDateTimeDigitized, fZonesGiven.fDigitized);
    case kTagSubsecTime: return read(fDateTime.fSubseconds);
    case kTagSubsecTimeOriginal: return read(fDateTimeOriginal.fSubseconds);
    case kTagSubsecTimeDigitized: return read(fDateTimeDigitized.fSubseconds);
    // The four characters are packed with the first on top, so "0230" becomes 0x30323330, the
    // number that HasVersion0230OrLater compares with.
    case kTagExifVersion: return read.Packed(fExifVersion);
    case kTagFlashpixVersion: return read.Packed(fFlashpixVersion);
    case kTagComponentsConfiguration: return read.Packed(fComponentsConfiguration);
    // The comment starts with a code that names its character set, which a plain text read would
    // take for part of the comment.
    case kTagUserComment: return read.Encoded(fUserComment);
    case kTagExposureIndex:
    case kTagExposureIndexExif: return read(fExposureIndex);
    case kTagExposureProgram: return read(fExposureProgram);
    case kTagSelfTimerMode: return read(fSelfTimerMode);
    case kTagStandardOutputSensitivity: return read(fStandardOutputSensitivity);
    case kTagRecommendedExposureIndex: return read(fRecommendedExposureIndex);
    case kTagISOSpeed: return read(fISOSpeed);
    case kTagISOSpeedLatitudeyyy: return read(fISOSpeedLatitudeyyy);
    case kTagISOSpeedLatitudezzz: return read(fISOSpeedLatitudezzz);
    case kTagCompressedBitsPerPixel: return read(fCompressedBitsPerPixel);
    // This value and the next two are stored as read, without the range checks of the setters that
    // the exposure time and f-number go through.
    case kTagBrightnessValue: return read(fBrightnessValue);
    case kTagExposureBiasValue: return read(fExposureBiasValue);
    case kTagMaxApertureValue: return read(fMaxApertureValue);
    case kTagMeteringMode: return read(fMeteringMode);
    case kTagLightSource: return read(fLightSource);
    case kTagFlash: return read(fFlash);
    case kTagImageNumber: return read(fImageNumber);
    case kTagColorSpace: return read(fColorSpace);
    case kTagPixelXDimension: return read(fPixelXDimension);
    case kTagPixelYDimension: return read(fPixelYDimension);
    case kTagFocalPlaneXResolutionExif: return read(fFocalPlaneXResolution);
    case kTagFocalPlaneYResolutionExif: return read(fFocalPlaneYResolution);
    case kTagFocalPlaneResolutionUnitExif: return read(fFocalPlaneResolutionUnit);
    case kTagSensingMethodExif: return read(fSensingMethod);
    case kTagCustomRendered: return read(fCustomRendered);
    case kTagExposureMode: return read(fExposureMode);
    case kTagWhiteBalance: return read(fWhiteBalance);
    case kTagDigitalZoomRatio: return read(fDigitalZoomRatio);
    case kTagFocalLengthIn35mmFilm: return read(fFocalLengthIn35mmFilm);
    case kTagSceneCaptureType: return read(fSceneCaptureType);
    case kTagGainControl: return read(fGainControl);
    case kTagContrast: return read(fContrast);
    case kTagSaturation: return read(fSaturation);
    case kTagSharpness: return read(fSharpness);
    case kTagSubjectDistanceRange: return read(fSubjectDistanceRange);
    case kTagLensMake: return read(fLensMake);
    case kTagLensSerialNumber: return read(fLensSerialNumber);
    case kTagGamma: return read(fGamma);
    case kTagCameraOwnerName: return read(fOwnerName);
    case kTagBodySerialNumber: return read(fCameraSerialNumber);
    default: return ParseDerivedTag(stream, tag, *this);
  }
}

bool dng_exif::Parse_gps(dng_stream& stream, dng_shared&, const TagEntry& tag) {
  const TagReader read(stream, tag);
  // Position data is stricter about types than the other tables. In these helpers the type test
  // comes first, so a tag of the wrong type is refused before anything is read and its field keeps
  // its value.
  const auto text = [&](dng_string& field) { return tag.fType == kTypeAscii && read(field); };
  const auto encoded = [&](dng_string& field) { return tag.fType == kTypeUndefined && read.Encoded(field); };
  const auto rational = [&](dng_urational& field) { return tag.fType == kTypeRational && read(field); };
  // Signed fractions are let through here, though not for single values. A triple needs all three
  // parts: 48/1, 51/1, 30/1 for 48 degrees, 51 minutes and 30 seconds.
  const auto triple = [&](Sexagesimal& field) {
    return CheckTagType(tag, {kTypeRational, kTypeSRational}) && read.Exactly(field);
  };
  switch (tag.fCode) {
    case kTagGPSVersionID: return read.Packed(fGPSVersionID);
    case kTagGPSLatitudeRef: return text(fGPSLatitudeRef);
    case kTagGPSLatitude: return triple(fGPSLatitude);
    case kTagGPSLongitudeRef: return text(fGPSLongitudeRef);
    case kTagGPSLongitude: return triple(fGPSLongitude);
    // Zero is a real answer here, meaning above sea level, which is why the field starts as
    // kExifAbsent and not as 0.
    case kTagGPSAltitudeRef: return read(fGPSAltitudeRef);
    case kTagGPSAltitude: return rational(fGPSAltitude);
    case kTagGPSTimeStamp: return triple(fGPSTimeStamp);
    case kTagGPSSatellites: return text(fGPSSatellites);
    case kTagGPSStatus: return text(fGPSStatus);
    case kTagGPSMeasureMode: return text(fGPSMeasureMode);
    case kTagGPSDOP: return rational(fGPSDOP);
    case kTagGPSSpeedRef: return text(fGPSSpeedRef);
    case kTagGPSSpeed: return rational(fGPSSpeed);
    case kTagGPSTrackRef: return text(fGPSTrackRef);
    case kTagGPSTrack: return rational(fGPSTrack);
    case kTagGPSImgDirectionRef: return text(fGPSImgDirectionRef);
    case kTagGPSImgDirection: return rational(fGPSImgDirection);
    case kTagGPSMapDatum: return text(fGPSMapDatum);
    case kTagGPSDestLatitudeRef: return text(fGPSDestLatitudeRef);
    case kTagGPSDestLatitude: return triple(fGPSDestLatitude);
    case kTagGPSDestLongitudeRef: return text(fGPSDestLongitudeRef);
    case kTagGPSDestLongitude: return triple(fGPSDestLongitude);
    case kTagGPSDestBearingRef: return text(fGPSDestBearingRef);
    case kTagGPSDestBearing: return rational(fGPSDestBearing);
    case kTagGPSDestDistanceRef: return text(fGPSDestDistanceRef);
    case kTagGPSDestDistance: return rational(fGPSDestDistance);
    case kTagGPSProcessingMethod: return encoded(fGPSProcessingMethod);
    case kTagGPSAreaInformation: return encoded(fGPSAreaInformation);
    case kTagGPSDateStamp: return text(fGPSDateStamp);
    case kTagGPSDifferential: return read(fGPSDifferential);
    case kTagGPSHPositioningError: return rational(fGPSHPositioningError);
    default: return false;
  }
}

bool dng_exif::Parse_interoperability(dng_stream& stream, dng_shared&, const TagEntry& tag) {
  const TagReader read(stream, tag);
  switch (tag.fCode) {
    case kTagInteroperabilityIndex: return read(fInteroperabilityIndex);
    case kTagInteroperabilityVersion: return read.Packed(fInteroperabilityVersion);
    case kTagRelatedImageFileFormat: return read(fRelatedImageFileFormat);
    case kTagRelatedImageWidth: return read(fRelatedImageWidth);
    case kTagRelatedImageLength: return read(fRelatedImageLength);
    default: return false;
  }
}
