/*
 * Sorts the fields of an EXIF record into three TIFF directories: the caller's main one, and the
 * EXIF and GPS ones held here. Plain fields go through tables that pair a tag code with a member,
 * while fields with conditions have helpers of their own. The constructor fills the directories
 * and adds a link tag to the main one for each held directory that has content. The links have no
 * useful value until Locate sets them, so Locate must run before the main directory is written,
 * and Put must follow at the offset that Locate was given.
 */
#include "negative/writer/exif_tag_set.h"

#include <algorithm>

#include "foundation/core/safe_arithmetic.h"
#include "metadata/records/exif.h"
#include "negative/metadata.h"

namespace {

/// A tag that is written whenever its field is set.
template <class Value>
struct Field {
  TagCode fCode;
  Value dng_exif::* fMember;
};

constexpr Field<dng_string> kMainTexts[] = {
    {kTagImageDescription, &dng_exif::fImageDescription},
    {kTagMake, &dng_exif::fMake},
    {kTagModel, &dng_exif::fModel},
    {kTagSoftware, &dng_exif::fSoftware},
    {kTagArtist, &dng_exif::fArtist},
    {kTagCopyright, &dng_exif::fCopyright},
};

constexpr Field<dng_urational> kExifRationals[] = {
    {kTagExposureTime, &dng_exif::fExposureTime},
    {kTagFNumber, &dng_exif::fFNumber},
    {kTagApertureValue, &dng_exif::fApertureValue},
    {kTagMaxApertureValue, &dng_exif::fMaxApertureValue},
    {kTagSubjectDistance, &dng_exif::fSubjectDistance},
    {kTagFocalLength, &dng_exif::fFocalLength},
    {kTagFocalPlaneXResolutionExif, &dng_exif::fFocalPlaneXResolution},
    {kTagFocalPlaneYResolutionExif, &dng_exif::fFocalPlaneYResolution},
    {kTagExposureIndexExif, &dng_exif::fExposureIndex},
    {kTagDigitalZoomRatio, &dng_exif::fDigitalZoomRatio},
};

constexpr Field<dng_srational> kExifSignedRationals[] = {
    {kTagShutterSpeedValue, &dng_exif::fShutterSpeedValue},
    {kTagBrightnessValue, &dng_exif::fBrightnessValue},
    {kTagExposureBiasValue, &dng_exif::fExposureBiasValue},
};

// These fields are 32 bits wide but their tags only 16, which leaves room for values that mean
// absent. AddShort leaves those out, while zero is written as a real value.
constexpr Field<uint32_t> kExifShorts[] = {
    {kTagExposureProgram, &dng_exif::fExposureProgram},
    {kTagMeteringMode, &dng_exif::fMeteringMode},
    {kTagLightSource, &dng_exif::fLightSource},
    {kTagFlash, &dng_exif::fFlash},
    {kTagFocalPlaneResolutionUnitExif, &dng_exif::fFocalPlaneResolutionUnit},
    {kTagSensingMethodExif, &dng_exif::fSensingMethod},
    {kTagCustomRendered, &dng_exif::fCustomRendered},
    {kTagExposureMode, &dng_exif::fExposureMode},
    {kTagWhiteBalance, &dng_exif::fWhiteBalance},
    {kTagSceneCaptureType, &dng_exif::fSceneCaptureType},
    {kTagGainControl, &dng_exif::fGainControl},
    {kTagContrast, &dng_exif::fContrast},
    {kTagSaturation, &dng_exif::fSaturation},
    {kTagSharpness, &dng_exif::fSharpness},
    {kTagSubjectDistanceRange, &dng_exif::fSubjectDistanceRange},
};

constexpr Field<dng_string> kVersion0230Texts[] = {
    {kTagCameraOwnerName, &dng_exif::fOwnerName},
    {kTagBodySerialNumber, &dng_exif::fCameraSerialNumber},
    {kTagLensMake, &dng_exif::fLensMake},
    {kTagLensModel, &dng_exif::fLensName},
    {kTagLensSerialNumber, &dng_exif::fLensSerialNumber},
};

constexpr Field<dng_string> kGPSTexts[] = {
    {kTagGPSSatellites, &dng_exif::fGPSSatellites},
    {kTagGPSStatus, &dng_exif::fGPSStatus},
    {kTagGPSMeasureMode, &dng_exif::fGPSMeasureMode},
    {kTagGPSSpeedRef, &dng_exif::fGPSSpeedRef},
    {kTagGPSTrackRef, &dng_exif::fGPSTrackRef},
    {kTagGPSImgDirectionRef, &dng_exif::fGPSImgDirectionRef},
    {kTagGPSMapDatum, &dng_exif::fGPSMapDatum},
    {kTagGPSDestBearingRef, &dng_exif::fGPSDestBearingRef},
    {kTagGPSDestDistanceRef, &dng_exif::fGPSDestDistanceRef},
    {kTagGPSDateStamp, &dng_exif::fGPSDateStamp},
};

constexpr Field<dng_urational> kGPSRationals[] = {
    {kTagGPSAltitude, &dng_exif::fGPSAltitude},
    {kTagGPSDOP, &dng_exif::fGPSDOP},
    {kTagGPSSpeed, &dng_exif::fGPSSpeed},
    {kTagGPSTrack, &dng_exif::fGPSTrack},
    {kTagGPSImgDirection, &dng_exif::fGPSImgDirection},
    {kTagGPSDestBearing, &dng_exif::fGPSDestBearing},
    {kTagGPSDestDistance, &dng_exif::fGPSDestDistance},
};

// An enumerated field is absent when its value does not fit its tag.

void AddShort(dng_tiff_directory& directory, TagCode code, uint32_t value) {
  if (value <= UINT16_MAX) directory.Add(tag_shorts(code, {value}));
}

void AddByte(dng_tiff_directory& directory, TagCode code, TagType type, uint32_t value) {
  // The cast may cut the value, but the range test below then discards it: 300 would become 44 and
  // is not added, while 3 is kept.
  const std::byte bytes[] = {static_cast<std::byte>(value)};
  if (value <= UINT8_MAX) directory.Add({code, type, bytes});
}

void AddEncodedText(dng_tiff_directory& directory, TagCode code, const dng_string& text) {
  if (text.NotEmpty()) directory.Add(tag_encoded_text(code, text));
}

void AddLensInfo(dng_tiff_directory& directory, TagCode code, const dng_exif& exif) {
  // Only the first two values must be valid. The whole array is written, so the others go out as
  // they stand.
  if (exif.fLensInfo[0].IsValid() && exif.fLensInfo[1].IsValid()) directory.Add(tag_urational(code, exif.fLensInfo));
}

void AddDNGTags(dng_tiff_directory& main, const dng_exif& exif) {
  main.AddText(kTagBatteryLevel, exif.fBatteryLevelText);
  // Text and number share one tag code. The number is used only when there is no text, so the tag
  // is not added twice.
  if (exif.fBatteryLevelText.IsEmpty()) main.AddIfValid(kTagBatteryLevel, exif.fBatteryLevel);
  AddShort(main, kTagSelfTimerMode, exif.fSelfTimerMode);
  if (exif.fImageNumber != kExifAbsent) main.Add(tag_uint32(kTagImageNumber, exif.fImageNumber));
  main.AddText(kTagCameraSerialNumber, exif.fCameraSerialNumber);
  AddLensInfo(main, kTagLensInfo, exif);
}

/// A date, its subseconds and, where the file gave one, its zone.
struct DateTags {
  TagCode fDate;
  TagCode fSubseconds;
  TagCode fZone;
};

// The three dates differ in where they live. The main date goes to the main directory, but its
// subseconds and zone go to the EXIF directory, which is why the lambda takes a home for the date
// alone and always uses `directory` for the rest.
void AddDates(dng_tiff_directory& main, dng_tiff_directory& directory, const dng_exif& exif) {
  const auto add = [&](dng_tiff_directory& home, DateTags codes, const dng_date_time_info& date, bool zoneGiven) {
    // Subseconds and zone only refine a date, so an invalid date drops them too.
    if (!date.IsValid()) return;
    home.Add(tag_exif_date_time(codes.fDate, date.fDateTime));
    directory.AddText(codes.fSubseconds, date.fSubseconds);
    if (zoneGiven) directory.AddText(codes.fZone, date.fTimeZone.WriteExif());
  };
  add(main, {kTagDateTime, kTagSubsecTime, kTagOffsetTime}, exif.fDateTime, exif.fZonesGiven.fDateTime);
  add(directory, {kTagDateTimeOriginal, kTagSubsecTimeOriginal, kTagOffsetTimeOriginal}, exif.fDateTimeOriginal,
      exif.fZonesGiven.fOriginal);
  add(directory, {kTagDateTimeDigitized, kTagSubsecTimeDigitized, kTagOffsetTimeDigitized}, exif.fDateTimeDigitized,
      exif.fZonesGiven.fDigitized);
}

void AddSensitivity(dng_tiff_directory& directory, const dng_exif& exif) {
  const uint32_t rating = exif.fISOSpeedRatings[0];
  // The tag has 16 bits, so a rating of 102400 is written as 65535. The 32-bit tags below can
  // carry the full number, provided the EXIF version and the sensitivity type allow them.
  if (rating != 0) directory.Add(tag_uint16(kTagISOSpeedRatings, SaturateTo<uint16_t>(rating)));
  if (!exif.HasVersion0230OrLater() || exif.fSensitivityType == 0) return;
  directory.Add(tag_shorts(kTagSensitivityType, {exif.fSensitivityType}));
  // The sensitivity type is written even without a rating, but the detailed values are left out.
  if (rating == 0) return;

  const auto add = [&](TagCode code, uint32_t value) {
    if (value != 0) directory.Add(tag_uint32(code, value));
  };
  add(kTagStandardOutputSensitivity, exif.fStandardOutputSensitivity);
  add(kTagRecommendedExposureIndex, exif.fRecommendedExposureIndex);
  add(kTagISOSpeed, exif.fISOSpeed);
  // The two latitudes go together, and only beside an ISO speed. If one of the three is zero,
  // neither latitude is written.
  if (exif.fISOSpeed != 0 && exif.fISOSpeedLatitudeyyy != 0 && exif.fISOSpeedLatitudezzz != 0) {
    add(kTagISOSpeedLatitudeyyy, exif.fISOSpeedLatitudeyyy);
    add(kTagISOSpeedLatitudezzz, exif.fISOSpeedLatitudezzz);
  }
}

void AddCaptureTags(dng_tiff_directory& directory, const dng_exif& exif) {
  // Each table entry is a tag code and a pointer to a member, so `exif.*member` reads that field
  // of this record. A new plain field needs only a line in the table of its type.
  for (const auto& [code, member] : kExifRationals) directory.AddIfValid(code, exif.*member);
  for (const auto& [code, member] : kExifSignedRationals) directory.AddIfValid(code, exif.*member);
  for (const auto& [code, member] : kExifShorts) AddShort(directory, code, exif.*member);
  AddSensitivity(directory, exif);
  AddByte(directory, kTagFileSource, kTypeUndefined, exif.fFileSource);
  AddByte(directory, kTagSceneType, kTypeUndefined, exif.fSceneType);
  AddEncodedText(directory, kTagUserComment, exif.fUserComment);

  // The count comes from the record and may exceed the array, so it is clamped before first()
  // takes that many values. A count of zero gives an empty tag, which AddUnlessEmpty skips.
  const size_t subjectValues = std::min<size_t>(exif.fSubjectAreaCount, exif.fSubjectArea.size());
  directory.AddUnlessEmpty(tag_shorts(kTagSubjectArea, std::span(exif.fSubjectArea).first(subjectValues)));
  if (exif.fExifVersion != 0) directory.Add(tag_version(kTagExifVersion, kTypeUndefined, exif.fExifVersion));
  // Other values are left out, even those that would fit the tag.
  if (exif.fColorSpace == kExifColorSpaceSRGB || exif.fColorSpace == kExifColorSpaceUncalibrated) {
    AddShort(directory, kTagColorSpace, exif.fColorSpace);
  }
  // Zero means unknown here, and AddShort alone would write it.
  if (exif.fFocalLengthIn35mmFilm != 0) AddShort(directory, kTagFocalLengthIn35mmFilm, exif.fFocalLengthIn35mmFilm);
  // A pattern needs both dimensions; with either at zero there are no cells to describe.
  if (exif.fCFARepeatPatternRows != 0 && exif.fCFARepeatPatternCols != 0) {
    directory.Add(
        tag_cfa_pattern(kTagCFAPatternExif, exif.fCFARepeatPatternRows, exif.fCFARepeatPatternCols, exif.fCFAPattern));
  }
  if (exif.fImageUniqueID.IsValid()) {
    directory.AddText(kTagImageUniqueID, dng_string(exif.fImageUniqueID.ToUtf8HexString()));
  }
  // Owner, serial number and lens tags are written only for records that claim version 2.30 or
  // later. CleanUpMetadata raises older records to that version, so after it has run these fields
  // are not held back.
  if (exif.HasVersion0230OrLater()) {
    for (const auto& [code, member] : kVersion0230Texts) directory.AddText(code, exif.*member);
    AddLensInfo(directory, kTagLensSpecification, exif);
  }
}

/// A coordinate means nothing without its hemisphere, whose tag is the one before it.
void AddCoordinate(dng_tiff_directory& gps, TagCode code, const dng_string& reference, const Sexagesimal& value) {
  if (reference.IsEmpty() || !value[0].IsValid()) return;
  // Relies on the numbering of the GPS tags: latitude is 2 and its reference 1, longitude 4 and
  // its reference 3. Do not pass a code whose predecessor is another kind of tag.
  gps.AddText(static_cast<TagCode>(code - 1), reference);
  gps.Add(tag_urational(code, value));
}

// Texts and rationals are added on their own merits, but the four coordinates go through
// AddCoordinate, since each needs its reference. Nothing is added for a record without GPS values,
// so that the directory can stay empty and get no link.
void AddGPSTags(dng_tiff_directory& gps, const dng_exif& exif) {
  for (const auto& [code, member] : kGPSTexts) gps.AddText(code, exif.*member);
  for (const auto& [code, member] : kGPSRationals) gps.AddIfValid(code, exif.*member);
  AddCoordinate(gps, kTagGPSLatitude, exif.fGPSLatitudeRef, exif.fGPSLatitude);
  AddCoordinate(gps, kTagGPSLongitude, exif.fGPSLongitudeRef, exif.fGPSLongitude);
  AddCoordinate(gps, kTagGPSDestLatitude, exif.fGPSDestLatitudeRef, exif.fGPSDestLatitude);
  AddCoordinate(gps, kTagGPSDestLongitude, exif.fGPSDestLongitudeRef, exif.fGPSDestLongitude);
  AddByte(gps, kTagGPSAltitudeRef, kTypeByte, exif.fGPSAltitudeRef);
  AddShort(gps, kTagGPSDifferential, exif.fGPSDifferential);
  AddEncodedText(gps, kTagGPSProcessingMethod, exif.fGPSProcessingMethod);
  AddEncodedText(gps, kTagGPSAreaInformation, exif.fGPSAreaInformation);
  if (exif.fGPSVersionID != 0) gps.Add(tag_version(kTagGPSVersionID, kTypeByte, exif.fGPSVersionID));
  // Only the first of the time's values is tested; the whole array is then written.
  if (exif.fGPSTimeStamp[0].IsValid()) gps.Add(tag_urational(kTagGPSTimeStamp, exif.fGPSTimeStamp));
  if (exif.HasVersion0230OrLater()) gps.AddIfValid(kTagGPSHPositioningError, exif.fGPSHPositioningError);
}

}  // namespace

// Fills the directories first and adds the links last, because only then is it known which of the
// held directories are empty. The link pointers refer to tags inside `main`, so those tags must
// stay in place when more are added.
dng_exif_tag_set::dng_exif_tag_set(dng_tiff_directory& main, const dng_metadata* metadata, Container container) {
  if (!metadata) return;
  if (const dng_exif* exif = metadata->GetExif()) {
    for (const auto& [code, member] : kMainTexts) main.AddText(code, exif->*member);
    if (container == Container::kDNG) AddDNGTags(main, *exif);
    AddDates(main, fExif, *exif);
    AddCaptureTags(fExif, *exif);
    // The size is given only when both dimensions are known.
    if (container == Container::kJPEG && exif->fPixelXDimension > 0 && exif->fPixelYDimension > 0) {
      fExif.Add(tag_uint32(kTagPixelXDimension, exif->fPixelXDimension));
      fExif.Add(tag_uint32(kTagPixelYDimension, exif->fPixelYDimension));
    }
    AddGPSTags(fGPS, *exif);
  }
  // Stands outside the EXIF branch, so a maker note is written even when there is no EXIF record.
  // It then makes the EXIF directory non-empty, which earns it a link below.
  if (metadata->IsMakerNoteSafe() && !metadata->MakerNoteData().empty()) {
    main.Add(tag_uint16(kTagMakerNoteSafety, 1));
    fExif.Add(tag_undefined(kTagMakerNote, metadata->MakerNoteData()));
  }
  if (!fExif.IsEmpty()) fExifLink = &main.Add(tag_offsets(kTagExifIFD));
  if (!fGPS.IsEmpty()) fGPSLink = &main.Add(tag_offsets(kTagGPSInfo));
}

// Places the EXIF directory at `offset` and the GPS directory right behind it. With an offset of
// 200, 300 bytes of EXIF and 100 of GPS, the links become 200 and 500, and 600 is returned. Call
// it only when both directories are complete, since a tag added later would shift what follows.
uint32_t dng_exif_tag_set::Locate(uint32_t offset) {
  const uint32_t gpsOffset = SafeAdd(offset, fExif.Size());
  if (fExifLink) fExifLink->SetLong(0, offset);
  if (fGPSLink) fGPSLink->SetLong(0, gpsOffset);
  return SafeAdd(gpsOffset, fGPS.Size());
}

// The order must match Locate, and the stream must stand at the offset that was passed to it.
void dng_exif_tag_set::Put(dng_stream& stream) const {
  fExif.Put(stream);
  fGPS.Put(stream);
}
