#include "metadata/xmp/sync/exif_sync.h"

#include <algorithm>
#include <optional>

#include "metadata/records/exif.h"
#include "metadata/xmp/number_text.h"
#include "metadata/xmp/sync/artists.h"

namespace {

/// The most that the tag can hold, which also stands for any higher speed.
constexpr uint32_t kMaxISOTagValue = 65535;
constexpr std::string_view kDefaultExifVersion = "0221";

template <class Value>
struct ExifField {
  std::string_view fName;
  Value dng_exif::* fMember;
};

/// Absent while 0.
constexpr ExifField<uint32_t> kSensitivities[] = {
    {"SensitivityType", &dng_exif::fSensitivityType},
    {"StandardOutputSensitivity", &dng_exif::fStandardOutputSensitivity},
    {"RecommendedExposureIndex", &dng_exif::fRecommendedExposureIndex},
    {"ISOSpeed", &dng_exif::fISOSpeed},
    {"ISOSpeedLatitudeyyy", &dng_exif::fISOSpeedLatitudeyyy},
    {"ISOSpeedLatitudezzz", &dng_exif::fISOSpeedLatitudezzz},
};

/// Absent above 0xFFFF.
constexpr ExifField<uint32_t> kRenderingCodes[] = {
    {"CustomRendered", &dng_exif::fCustomRendered},
    {"ExposureMode", &dng_exif::fExposureMode},
    {"WhiteBalance", &dng_exif::fWhiteBalance},
    {"SceneCaptureType", &dng_exif::fSceneCaptureType},
    {"GainControl", &dng_exif::fGainControl},
    {"Contrast", &dng_exif::fContrast},
    {"Saturation", &dng_exif::fSaturation},
    {"Sharpness", &dng_exif::fSharpness},
    {"SubjectDistanceRange", &dng_exif::fSubjectDistanceRange},
};

/// A field of the Flash struct and its bits in the tag. One bit is written as a boolean.
struct FlashField {
  std::string_view fName;
  int fShift;
  uint32_t fMax;
};
constexpr FlashField kFlashFields[] = {
    {"Fired", 0, 1}, {"Return", 1, 3}, {"Mode", 3, 3}, {"Function", 5, 1}, {"RedEyeMode", 6, 1}};

/// Empty unless the four bytes are digits.
dng_string VersionText(uint32_t packed) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>(packed >> shift);
  return std::ranges::all_of(text, IsDigit) ? dng_string(text) : dng_string();
}

std::optional<uint32_t> PackedVersion(std::string_view text) {
  text = TrimWhiteSpace(text).substr(0, 4);
  if (std::ranges::count_if(text, IsDigit) != 4) return std::nullopt;
  uint32_t packed = 0;
  for (const char digit : text) packed = packed << 8 | digit;
  return packed;
}

/// Whether an ISO 8601 time gives its seconds: "2020-06-15T10:20:30" does, "2020-06-15T10:20+09:00" does not.
bool GivesSeconds(std::string_view text) {
  const size_t mark = text.find('T');
  if (mark == text.npos) return false;
  const std::string_view time = text.substr(mark + 1);
  return std::ranges::count(time.substr(0, time.find_first_of("Z+-")), ':') >= 2;
}

/// The EXIF date with what a copy of the same moment in the XMP adds to it, its zone or finer subseconds, where the two
/// agree in everything that both give; nothing where they differ. The copy may be coarser, to the minute or without a
/// zone, as many programs write it.
std::optional<dng_date_time_info> MergedCopy(const dng_date_time_info& exif, const dng_date_time_info& copy,
                                             bool copyGivesSeconds) {
  if (!exif.IsValid() || exif.fDateOnly || copy.fDateOnly) return std::nullopt;
  const dng_date_time& a = exif.fDateTime;
  const dng_date_time& b = copy.fDateTime;
  const bool sameMinute =
      a.fYear == b.fYear && a.fMonth == b.fMonth && a.fDay == b.fDay && a.fHour == b.fHour && a.fMinute == b.fMinute;
  const std::string_view exifFraction = exif.fSubseconds.View(), copyFraction = copy.fSubseconds.View();
  const bool sameFraction = exifFraction.starts_with(copyFraction) || copyFraction.starts_with(exifFraction);
  const bool sameZone = !exif.fTimeZone.IsValid() || !copy.fTimeZone.IsValid() || exif.fTimeZone == copy.fTimeZone;
  if (!sameMinute || (copyGivesSeconds && (a.fSecond != b.fSecond || !sameFraction)) || !sameZone) return std::nullopt;

  dng_date_time_info merged = exif;
  if (copyGivesSeconds && copyFraction.size() > exifFraction.size()) merged.fSubseconds = copy.fSubseconds;
  if (!merged.fTimeZone.IsValid()) merged.fTimeZone = copy.fTimeZone;
  return merged;
}

/// Returns the text that both sides now hold; empty when they hold no date. `zoneGiven` says whether a file recorded
/// the date's zone: the EXIF offset read with it, or the XMP's copy of the same moment.
dng_string SyncDate(dng_xmp& xmp, std::string_view ns, std::string_view name, dng_date_time_info& date,
                    bool& zoneGiven) {
  const dng_string own = date.WriteIso8601();
  dng_string text = own;
  // An edit in the XMP counts, unless it would lose the time of day.
  xmp.SyncString(ns, name, text, xmp.IsDateOnlyValue(ns, name) ? kSyncSourceWins : kSyncXMPWins);
  dng_date_time_info agreed;
  agreed.ReadIso8601(text);
  // What EXIF cannot express, such as a year alone, stays in the XMP as it is.
  if (!agreed.IsValid()) return {};
  if (const auto merged = text != own ? MergedCopy(date, agreed, GivesSeconds(text.View())) : std::nullopt) {
    zoneGiven = zoneGiven || (!date.fTimeZone.IsValid() && merged->fTimeZone.IsValid());
    agreed = *merged;
  }
  // Another moment without a zone has none that anyone recorded, whatever the XMP is then given.
  zoneGiven = zoneGiven && agreed.fTimeZone.IsValid();
  date = agreed;
  text = date.WriteIso8601();
  xmp.SetString(ns, name, text);
  return text;
}

class ExifSynchronizer {
 public:
  ExifSynchronizer(dng_xmp& xmp, dng_exif& exif, const dng_sync_exif_options& options)
      : fXMP(xmp),
        fExif(exif),
        fOptions(options),
        fCapture(options.fUpdateFromXMP ? kSyncSourceOnly : kSyncSourceWins),
        fDrop(options.fRemoveFromXMP ? kSyncDropXMP : 0) {}

  /// Row by row, in the order in which the properties are made.
  void Run() {
    fXMP.SyncString(kNamespaceTIFF, "Make", fExif.fMake, fCapture | fDrop);
    fXMP.SyncString(kNamespaceTIFF, "Model", fExif.fModel, fCapture | fDrop);
    SyncVersion();
    SyncExposureTime();
    SyncAperture();
    Code("ExposureProgram", &dng_exif::fExposureProgram, kExifAbsent - 1);
    SyncISO();
    for (const auto& [name, member] : kSensitivities) Code(name, member, UINT32_MAX, 1);
    Measure("ExposureIndex", &dng_exif::fExposureIndex);
    fXMP.Sync_srational(kNamespaceEXIF, "BrightnessValue", fExif.fBrightnessValue, fCapture | fDrop);
    fXMP.Sync_srational(kNamespaceEXIF, "ExposureBiasValue", fExif.fExposureBiasValue, fCapture | fDrop);
    Measure("MaxApertureValue", &dng_exif::fMaxApertureValue);
    Measure("SubjectDistance", &dng_exif::fSubjectDistance);
    Code("MeteringMode", &dng_exif::fMeteringMode, kExifAbsent - 1);
    Code("LightSource", &dng_exif::fLightSource);
    fXMP.SyncFlash(fExif.fFlash, fExif.fFlashMask, fCapture);
    DropIfAsked("Flash");
    Measure("FocalLength", &dng_exif::fFocalLength);
    Code("SensingMethod", &dng_exif::fSensingMethod);
    Code("FileSource", &dng_exif::fFileSource, 0xFF);
    Code("SceneType", &dng_exif::fSceneType, 0xFF);
    Code("FocalLengthIn35mmFilm", &dng_exif::fFocalLengthIn35mmFilm, UINT32_MAX, 1);
    for (const auto& [name, member] : kRenderingCodes) Code(name, member);
    fXMP.Sync_uint32_array(kNamespaceEXIF, "SubjectArea", fExif.fSubjectArea, fExif.fSubjectAreaCount, fCapture);
    DropIfAsked("SubjectArea");
    Measure("DigitalZoomRatio", &dng_exif::fDigitalZoomRatio);
    Measure("FocalPlaneXResolution", &dng_exif::fFocalPlaneXResolution);
    Measure("FocalPlaneYResolution", &dng_exif::fFocalPlaneYResolution);
    Code("FocalPlaneResolutionUnit", &dng_exif::fFocalPlaneResolutionUnit);
    SyncAuthoredTexts();
    fXMP.SyncString(kNamespaceAux, "SerialNumber", fExif.fCameraSerialNumber, fCapture);
    SyncLens(fXMP, fExif, fCapture, fDrop);
    fXMP.Sync_uint32(kNamespaceAux, "ImageNumber", fExif.fImageNumber, fExif.fImageNumber == kExifAbsent, kSyncXMPWins);
    fXMP.SyncAltLangDefault(kNamespaceEXIF, "UserComment", fExif.fUserComment, kSyncSourceWins);
    DropIfAsked("UserComment");
    fXMP.SyncApproxFocusDistance(fExif, fCapture);
    SyncLensDistortInfo(fXMP, fExif, fCapture);
    fXMP.Sync_srational(kNamespaceAux, "FlashCompensation", fExif.fFlashCompensation, fCapture);
    fXMP.SyncString(kNamespaceAux, "OwnerName", fExif.fOwnerName, kSyncXMPWins);
    fXMP.SyncString(kNamespaceAux, "Firmware", fExif.fFirmware, fCapture);
    SyncUniqueID();
    SyncGPS(fXMP, fExif, fOptions.fUpdateFromXMP, fDrop);
    fXMP.SyncExifDates(fExif, fOptions.fRemoveFromXMP);
    fXMP.Remove(kNamespaceEXIF, "NativeDigest");
    fXMP.Remove(kNamespaceTIFF, "NativeDigest");
    fXMP.SyncAltLangDefault(kNamespaceDC, "title", fExif.fTitle, kSyncXMPWins);
  }

 private:
  void DropIfAsked(std::string_view name) {
    if (fDrop) fXMP.Remove(kNamespaceEXIF, name);
  }

  /// An integer, which is absent while it is outside min..max.
  void Code(std::string_view name, uint32_t dng_exif::* member, uint32_t max = 0xFFFF, uint32_t min = 0) {
    uint32_t& code = fExif.*member;
    fXMP.Sync_uint32(kNamespaceEXIF, name, code, code < min || code > max, fCapture | fDrop);
  }

  void Measure(std::string_view name, dng_urational dng_exif::* member) {
    fXMP.Sync_urational(kNamespaceEXIF, name, fExif.*member, fCapture | fDrop);
  }

  void SyncVersion() {
    dng_string text = VersionText(fExif.fExifVersion);
    fXMP.SyncString(kNamespaceEXIF, "ExifVersion", text, fCapture);
    fExif.fExifVersion = PackedVersion(text).value_or(fExif.fExifVersion);
    if (fExif.fExifVersion == 0) {
      fExif.fExifVersion = *PackedVersion(kDefaultExifVersion);
      fXMP.Set(kNamespaceEXIF, "ExifVersion", kDefaultExifVersion);
    }
    DropIfAsked("ExifVersion");
  }

  dng_urational Synced(std::string_view name, dng_urational value) {
    fXMP.Sync_urational(kNamespaceEXIF, name, value, fCapture);
    return value;
  }

  dng_srational Synced(std::string_view name, dng_srational value) {
    fXMP.Sync_srational(kNamespaceEXIF, name, value, fCapture);
    return value;
  }

  /// Time and aperture each come in two units. The second round carries a value that arrived in one into the other.
  void SyncExposureTime() {
    for (int round = 0; round < 2; ++round) {
      if (const auto time = Synced("ExposureTime", fExif.fExposureTime); time.IsValid()) {
        fExif.SetExposureTime(time.As_real64(), /*snap=*/false);
      }
      if (const auto apex = Synced("ShutterSpeedValue", fExif.fShutterSpeedValue); apex.IsValid()) {
        fExif.SetShutterSpeedValue(apex.As_real64());
      }
    }
    DropIfAsked("ExposureTime");
    DropIfAsked("ShutterSpeedValue");
  }

  void SyncAperture() {
    for (int round = 0; round < 2; ++round) {
      if (const auto stop = Synced("FNumber", fExif.fFNumber); stop.IsValid()) fExif.SetFNumber(stop.As_real64());
      if (const auto apex = Synced("ApertureValue", fExif.fApertureValue); apex.IsValid()) {
        fExif.SetApertureValue(apex.As_real64());
      }
    }
    DropIfAsked("FNumber");
    DropIfAsked("ApertureValue");
  }

  void SyncISO() {
    constexpr std::string_view kName = "ISOSpeedRatings";
    auto& ratings = fExif.fISOSpeedRatings;
    const auto inUse = [&] { return std::span(ratings.begin(), std::ranges::find(ratings, 0u)); };

    if (std::ranges::count(inUse(), kMaxISOTagValue) == 0) {
      auto count = static_cast<uint32_t>(inUse().size());
      fXMP.Sync_uint32_array(kNamespaceEXIF, kName, ratings, count, fCapture);
    } else {
      auto trueRatings = ratings;
      uint32_t count = 0;
      fXMP.Sync_uint32_array(kNamespaceEXIF, kName, trueRatings, count, kSyncXMPWins);
      if (count != 0) ratings = trueRatings;
    }
    if (std::ranges::all_of(inUse(), [](uint32_t rating) { return rating <= kMaxISOTagValue; })) DropIfAsked(kName);
  }

  /// For texts that people edit, the XMP wins. When updating, a text that is missing there was deleted, and an empty
  /// one is written to remember that.
  template <class Write>
  void SyncAuthored(dng_string dng_exif::* member, const std::optional<dng_string>& inXMP, const Write& write) {
    dng_string& text = fExif.*member;
    if (inXMP) {
      text = *inXMP;
    } else if (fOptions.fUpdateFromXMP) {
      text.Clear();
      if (fOptions.fOriginalExif && (fOptions.fOriginalExif->*member).NotEmpty()) write(text);
    } else if (text.NotEmpty()) {
      write(text);
    }
  }

  void SyncAuthoredTexts() {
    const auto localized = [&](std::string_view name, dng_string dng_exif::* member) {
      SyncAuthored(member, fXMP.GetAltLangDefault(kNamespaceDC, name),
                   [&](const dng_string& text) { fXMP.SetAltLangDefault(kNamespaceDC, name, text); });
    };
    localized("description", &dng_exif::fImageDescription);

    const dng_string_list creators = fXMP.GetStringList(kNamespaceDC, "creator");
    SyncAuthored(&dng_exif::fArtist, creators.IsEmpty() ? std::nullopt : std::optional(JoinArtists(creators)),
                 [&](const dng_string& text) {
                   fXMP.SetStringList(kNamespaceDC, "creator",
                                      text.IsEmpty() ? dng_string_list{text} : SplitArtists(text));
                 });

    SyncAuthored(&dng_exif::fSoftware, fXMP.GetString(kNamespaceXMP, "CreatorTool"),
                 [&](const dng_string& text) { fXMP.SetString(kNamespaceXMP, "CreatorTool", text); });
    localized("rights", &dng_exif::fCopyright);
  }

  void SyncUniqueID() {
    dng_string text = dng_xmp::EncodeFingerprint(fExif.fImageUniqueID);
    fXMP.SyncString(kNamespaceEXIF, "ImageUniqueID", text, fCapture | fDrop);
    fExif.fImageUniqueID = dng_xmp::DecodeFingerprint(text);
  }

  dng_xmp& fXMP;
  dng_exif& fExif;
  const dng_sync_exif_options& fOptions;
  const dng_sync_options fCapture;  ///< For what the camera recorded, which no edit of the XMP may change.
  const dng_sync_options fDrop;
};

}  // namespace

void dng_xmp::SyncExif(dng_exif& exif, const dng_sync_exif_options& options) {
  ExifSynchronizer(*this, exif, options).Run();
}

void dng_xmp::SyncExifDates(dng_exif& exif, bool removeFromXMP) {
  SyncDate(*this, kNamespaceTIFF, "DateTime", exif.fDateTime, exif.fZonesGiven.fDateTime);
  const dng_string taken =
      SyncDate(*this, kNamespaceEXIF, "DateTimeOriginal", exif.fDateTimeOriginal, exif.fZonesGiven.fOriginal);
  if (taken.NotEmpty()) {
    if (!Exists(kNamespaceMarlette, "DateCreated")) SetString(kNamespaceMarlette, "DateCreated", taken);
    if (removeFromXMP) Remove(kNamespaceEXIF, "DateTimeOriginal");
  }
  SyncDate(*this, kNamespaceEXIF, "DateTimeDigitized", exif.fDateTimeDigitized, exif.fZonesGiven.fDigitized);
}

void dng_xmp::SyncFlash(uint32_t& flash, uint32_t& mask, dng_sync_options options) {
  const auto pathOf = [](std::string_view field) { return std::string("Flash/exif:").append(field); };
  if (flash != kExifAbsent || (options & kSyncSourceOnly)) {
    Remove(kNamespaceEXIF, "Flash");
    if (flash == kExifAbsent) return;
    for (const auto& [name, shift, max] : kFlashFields) {
      // Whether it fired is always known.
      if (((mask | 1) >> shift & max) != max) continue;
      const uint32_t value = flash >> shift & max;
      max == 1 ? SetBoolean(kNamespaceEXIF, pathOf(name), value) : Set_uint32(kNamespaceEXIF, pathOf(name), value);
    }
  } else if (Exists(kNamespaceEXIF, pathOf("Fired"))) {
    flash = mask = 0;
    for (const auto& [name, shift, max] : kFlashFields) {
      const auto text = GetString(kNamespaceEXIF, pathOf(name));
      if (!text) continue;
      const uint32_t value = max == 1 ? text->Matches("True") : LeadingNumber<uint32_t>(*text).value_or(max + 1);
      if (value > max) continue;
      flash |= value << shift;
      mask |= max << shift;
    }
  }
}
