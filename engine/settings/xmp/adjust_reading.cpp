/*
 * Fills an adjustments record from stored keys, changing the record in place, so that what is
 * neither stored nor reset keeps the value the caller put there. The path runs from the white and
 * the plain settings to the switches, curves, profile and lists, and ends with the process
 * version. Reading the settings also notes whether any tone or grey mixer value was stored, and
 * the switches need that afterwards. Structured lists that are damaged are dropped one at a time
 * instead of failing the whole read. A separate check tells from the presence of keys alone
 * whether there is anything to read.
 */
#include <algorithm>

#include "foundation/core/scalar.h"
#include "foundation/text/ascii.h"
#include "foundation/text/numbers.h"
#include "settings/adjust/adjust_params.h"
#include "settings/xmp/adjust_xmp.h"
#include "settings/xmp/corrections_xmp.h"
#include "settings/xmp/geometry_xmp.h"
#include "settings/xmp/params_reader.h"
#include "settings/xmp/range_mask_xmp.h"

namespace {

using enum Setting;

/// One to four numbers between full stops, into a byte each.
std::optional<uint32_t> ParseVersion(std::string_view text) {
  // The first number lands in the top byte, so "10.4" gives 0x0A040000 and parts that are left out
  // count as zero. The result stays empty only when the text does not begin with a number. A
  // number above 255 is held to 255, so that it cannot spill into the byte above it.
  std::optional<uint32_t> code;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const std::optional<uint32_t> number = ScanNumber<uint32_t>(text);
    if (!number) break;
    code = code.value_or(0) | std::min(*number, 255u) << shift;
    // Text after the last number ends the scan without spoiling what was gathered, and a fifth
    // number is never looked at.
    if (!SkipPrefix(text, ".")) break;
  }
  return code;
}

/// Nothing when it is damaged, so that the rest of the settings still load.
template <class Read>
auto UnlessDamaged(Read read) -> std::optional<decltype(read())> {
  try {
    return read();
  } catch (const dng_exception& error) {
    // Only damage to the format is forgiven. Any other error code goes on to the caller, since it
    // says nothing about the stored data.
    if (error.ErrorCode() != kErrorBadFormat) throw;
    return std::nullopt;
  }
}

// Judged by the current process version and not by the stored one, which is read only after all
// the values.
bool IsAutoTone(Setting id) { return IsAutoToneSetting(id, CurrentProcessVersion()); }

// Serves one read: the two flags about stored values only ever go from false to true, so a second
// Read on the same object would start with the findings of the first. It keeps references to its
// three arguments, which must outlive it.
class AdjustReader {
 public:
  AdjustReader(const zv_params_reader& reader, zv_adjust_params& adjust, const zv_adjust_read_options& options)
      : fReader(reader),
        fAdjust(adjust),
        fOptions(options),
        fWriterVersion(ParseVersion(reader.GetString("Version").value_or(dng_string()))),
        fAutoTone(IsTrue(SwitchName(Switch::kAutoTone))),
        fAutoGray(IsTrue(SwitchName(Switch::kAutoGrayscaleMix))) {}

  // The order matters. ReadSwitches needs the flags that ReadValue gathers, MendHueRange needs
  // both ends of a range, and CarryOverFringeSettings judges the values as they finally stand.
  void Read() {
    ReadWhiteBalance();
    for (const Setting id : kAllSettings) ReadValue(id);
    MendHueRange(kDefringePurpleHueLo, kDefringePurpleHueHi);
    MendHueRange(kDefringeGreenHueLo, kDefringeGreenHueHi);
    ReadSwitches();
    fReader.GetToneCurve("ToneCurve", fAdjust.fToneCurve);
    fReader.GetToneCurve("ToneCurvePV2012", fAdjust.fToneCurve2012);
    ReadCameraProfile();
    ReadGeometry();
    ReadBookkeeping();
    ReadLineRecords();
    ReadRetouch();
    ReadCorrections();
    ReadTable("LookTable", fAdjust.fLookTable);
    ReadTable("RGBTable", fAdjust.fRGBTable);
    ReadProcessVersion();
    CarryOverFringeSettings();
  }

 private:
  bool IsTrue(const char* key) const { return fReader.GetBoolean(key).value_or(false); }
  int32_t Default(Setting id) const { return SettingDefault(id, fOptions.fDefaults); }

  /// Either slider may be stored on either scale.
  std::optional<dng_xy_coord> StoredWhite() const {
    // A complete absolute pair wins. Failing that, a complete incremental pair is taken whole,
    // even if one absolute slider is stored too. What remains is one slider on each scale: with
    // Temperature and IncrementalTint, only the tint is converted and the pair counts as absolute.
    auto temperature = fReader.Get_int32("Temperature");
    auto tint = fReader.Get_int32("Tint");
    const auto temperatureIncrement = fReader.Get_int32("IncrementalTemperature");
    const auto tintIncrement = fReader.Get_int32("IncrementalTint");
    if ((!temperature || !tint) && temperatureIncrement && tintIncrement) {
      return WhiteBalanceXYFromTempTint({*temperatureIncrement, *tintIncrement}, WhiteBalanceScale::kRelative);
    }
    if (!tint && tintIncrement) tint = RoundTo<int32_t>(IncrementalTintToTint(*tintIncrement));
    if (!temperature && temperatureIncrement) {
      temperature = RoundTo<int32_t>(IncrementalTemperatureToTemperature(*temperatureIncrement));
    }
    // One slider alone does not fix a white.
    if (!temperature || !tint) return std::nullopt;
    return WhiteBalanceXYFromTempTint({*temperature, *tint}, WhiteBalanceScale::kAbsolute);
  }

  void ReadWhiteBalance() {
    const std::optional<dng_xy_coord> white = StoredWhite();
    // Set before the mode is looked at, because each early return below leaves this white in place
    // with the mode it was given here.
    if (white) fAdjust.SetCustomWhiteBalance(*white);

    const WhiteBalanceMode mode = WhiteBalanceModeFromName(fReader.GetString("WhiteBalance").value_or(dng_string()));
    if (mode == WhiteBalanceMode::kUnspecified) return;
    // The custom white may also be one that the record held before, so a stored mode without
    // sliders can still be taken.
    if (mode == WhiteBalanceMode::kCustom && !fAdjust.fCustomWhite.IsValid()) return;
    // A missing AutoWhiteVersion compares unequal and so counts as another version. Without a
    // stored white there is nothing to preserve, and the automatic mode is taken whatever the
    // version.
    if (mode == WhiteBalanceMode::kAuto && white && fReader.Get_uint32("AutoWhiteVersion") != kAutoWhiteVersion) return;
    fAdjust.fWhiteBalanceMode = mode;
  }

  std::optional<int32_t> StoredValue(Setting id) const {
    // Settings with a scale are stored as fractions and held as whole numbers: with a scale of
    // 100, a stored 0.35 becomes 35.
    const int32_t scale = SettingScale(id);
    if (scale == 1) return fReader.Get_int32(SettingName(id));
    const std::optional<double> value = fReader.Get_real64(SettingName(id));
    return value ? std::optional(RoundTo<int32_t>(*value * scale)) : std::nullopt;
  }

  void ReadValue(Setting id) {
    const std::optional<int32_t> value = StoredValue(id);
    // Noted before the range is checked, so a stored value that is out of range and not used still
    // counts as stored.
    fHasToneValue |= value && IsAutoTone(id);
    fHasGrayValue |= value && IsGrayMixerSetting(id);

    // The first case that fits decides: a usable stored value, then an automatic mode stored as
    // on, then the setting's own automatic key, and last the default. A stored value thus wins
    // over every automatic mode.
    if (value && IsSettingInRange(id, *value)) {
      fAdjust[id] = *value;
      fAdjust.fAutomatic[id] = false;
    } else if ((fAutoTone && IsAutoTone(id)) || (fAutoGray && IsGrayMixerSetting(id))) {
      // Unset marks the value as one to be computed. The flag of the single setting is left alone,
      // as the automatic mode is a switch of its own.
      fAdjust[id] = kUnsetValue;
    } else if (kLegacyAutoSettings.Contains(id) && IsTrue(AutoSettingName(id))) {
      fAdjust[id] = kUnsetValue;
      fAdjust.fAutomatic[id] = true;
    } else if (fWriterVersion && fAdjust.IsSet(id) && !fReader.Exists(SettingName(id))) {
      fAdjust[id] = Default(id);
    }
  }

  void MendHueRange(Setting low, Setting high) {
    constexpr int32_t kNarrowest = 10;
    // The upper end must lie at least 10 above the lower: 40 and 50 are kept, 40 and 45 are not,
    // nor is a reversed pair. Both ends go back together, because one default beside one stored
    // end could still be too close.
    if (!fAdjust.IsSet(low) || !fAdjust.IsSet(high) || fAdjust[high] >= fAdjust[low] + kNarrowest) return;
    fAdjust[low] = Default(low);
    fAdjust[high] = Default(high);
  }

  void ReadSwitches() {
    for (const Switch id : kAllSwitches) {
      // A switch that is not stored keeps its state, whether or not the writer is known.
      if (const auto on = fReader.GetBoolean(SwitchName(id))) fAdjust.SetSwitch(id, *on);
    }
    if (fHasToneValue && !fAutoTone) StopComputing(Switch::kAutoTone, IsAutoTone);
    if (fHasGrayValue && !fAutoGray) StopComputing(Switch::kAutoGrayscaleMix, IsGrayMixerSetting);
  }

  /// Stored values hold over an automatic mode that was on only by default.
  void StopComputing(Switch mode, bool (*isComputed)(Setting)) {
    // After the stored switches were applied, a mode can be on here only if the record came with
    // it on and no stored switch turned it off.
    if (!fAdjust.IsOn(mode)) return;
    fAdjust.SetSwitch(mode, false);
    for (const Setting id : kAllSettings) {
      // With the mode off nothing would fill in the unset values, so they take the raw defaults,
      // whatever defaults the options ask for. Values that are already set are not touched.
      if (isComputed(id) && !fAdjust.IsSet(id)) fAdjust[id] = SettingDefault(id, DefaultsMode::kRaw);
    }
  }

  dng_camera_profile_id StoredProfile(const std::string& key) const {
    const dng_string name = fReader.GetString(key).value_or(dng_string());
    // The name decides whether there is a profile at all. A digest without a name is ignored,
    // while a name without a digest gets a blank fingerprint.
    if (name.IsEmpty()) return {};
    return {name, fReader.GetFingerprint(key + "Digest").value_or(dng_fingerprint())};
  }

  /// A stored profile forgets the one that was missing before it; a stored missing one is read whatever else is.
  void ReadCameraProfile() {
    if (const dng_camera_profile_id profile = StoredProfile("CameraProfile"); profile.IsValid()) {
      fAdjust.fCameraProfile = profile;
      fAdjust.fMissingCameraProfile = {};
    }
    if (dng_camera_profile_id missing = StoredProfile("MissingCameraProfile"); missing.IsValid()) {
      fAdjust.fMissingCameraProfile = std::move(missing);
    }
  }

  /// As with the values, what a known writer left out has its default.
  template <class Record>
  void TakeOrReset(Record& record, std::optional<Record> stored) const {
    // With neither a stored record nor a writer version, the record stays as it was.
    if (stored || fWriterVersion) record = std::move(stored).value_or(Record());
  }

  void ReadGeometry() {
    const auto lens = ReadLensProfileSetup(fReader);
    // A lens profile that was never set stays unset when none is stored, even if the writer is
    // known.
    if (lens || fAdjust.fLensProfile.fMode != LensProfileMode::kUnset) TakeOrReset(fAdjust.fLensProfile, lens);
    TakeOrReset(fAdjust.fTruline, ReadTruline(fReader));
    TakeOrReset(fAdjust.fTrulineSegments, ReadTrulineSegments(fReader));
  }

  void ReadBookkeeping() {
    AssignIfPresent(fAdjust.fAutoToneDigestPV2, fReader.GetFingerprint("AutoToneDigestPV2"));
    AssignIfPresent(fAdjust.fAutoToneDigest, fReader.GetFingerprint("AutoToneDigest"));
    AssignIfPresent(fAdjust.fAutoToneDigestNoSat, fReader.GetFingerprint("AutoToneDigestNoSat"));
    AssignIfPresent(fAdjust.fToggleStyleDigest, fReader.GetFingerprint("ToggleStyleDigest"));
    AssignIfPresent(fAdjust.fToggleStyleAmount, fReader.Get_real64("ToggleStyleAmount"));

    // Grain that was stored without a seed must look the same every time.
    if (StoredValue(kGrainAmount) > 0) fAdjust.fGrainSeed = 0;
    AssignIfPresent(fAdjust.fGrainSeed, fReader.Get_uint32("GrainSeed"));
  }

  void ReadLineRecords() {
    // An empty list that is stored says that there are no spots, or no frame.
    if (fReader.Exists("RedEyeInfo")) fAdjust.fRedEye.Parse(fReader.GetStringList("RedEyeInfo"));
    if (fReader.Exists("FramesInfo")) fAdjust.fFrames.Parse(fReader.GetStringList("FramesInfo"));
    // Only the first line counts. A line that does not parse, or has a radius of zero, leaves the
    // blur that the record already has.
    if (const dng_string_list lines = fReader.GetStringList("FullBlur"); !lines.IsEmpty()) {
      if (zv_blur_params blur; blur.Parse(lines[0]) && blur.fRadius != 0) fAdjust.fFullBlur = blur;
    }
    if (const dng_string_list lines = fReader.GetStringList("BlendLooksInfo"); !lines.IsEmpty()) {
      BlendLookParamList looks;
      // Parsed into a list of its own, so that text which specifies nothing does not wipe out the
      // looks already held.
      looks.ParseText(lines);
      if (looks.fSpecified) fAdjust.fBlendLooks = std::move(looks);
    }
  }

  /// The lines say less than the structures, and serve only in their absence.
  void ReadRetouch() {
    if (fReader.Exists("RetouchAreas")) {
      // Damage gives no areas and control falls through to the lines below, which may still hold
      // the same spots in the simpler form.
      if (auto areas = UnlessDamaged([&] { return ReadRetouchAreas(fReader, "RetouchAreas", fWriterVersion); })) {
        fAdjust.fRetouch = std::move(*areas);
        return;
      }
    }
    if (fReader.Exists("RetouchInfo")) {
      // Emptied first, so that only the stored spots remain. Without either key the record keeps
      // its retouching.
      fAdjust.fRetouch.Reset();
      fAdjust.fRetouch.Parse(fReader.GetStringList("RetouchInfo"));
    }
  }

  void ReadCorrections() {
    for (const CorrectionKind kind : kAllCorrectionKinds) {
      const char* key = CorrectionListName(kind);
      // A missing list and a damaged one both leave the list of this kind as it was, and the other
      // kinds are still read.
      if (!fReader.Exists(key)) continue;
      if (auto list = UnlessDamaged([&] { return ReadLocalCorrections(fReader, key); })) {
        fAdjust.fLocalCorrections.SetList(kind, std::move(*list));
      }
    }
    AssignIfPresent(fAdjust.fRangeMaskMapInfo, ReadRangeMaskMapInfo(fReader.Struct("RangeMaskMapInfo")));
  }

  template <class Table>
  void ReadTable(const std::string& key, Table& table) const {
    // The key itself holds the fingerprint of the table. Without one the record keeps its table.
    if (!fReader.GetFingerprint(key)) return;
    Table stored;
    // A table that is named but cannot be had is marked as missing, which differs from there being
    // no table.
    if (!fReader.GetBigTable(key, stored)) return table.SetMissing();
    // Without a stored amount the table keeps the one it came with.
    if (const auto amount = fReader.Get_real64(key + "Amount")) stored.SetAmount(*amount);
    table = std::move(stored);
  }

  void ReadProcessVersion() {
    std::optional<dng_string> text = fReader.GetString("ProcessVersion");
    if (!text) text = fReader.GetString("RenderVersion");
    if (!text) {
      // If guessing is not allowed, the version in the record stands.
      if (fOptions.fInferVersion) InferProcessVersion();
      return;
    }

    // The text "6.6" parses to this code, which is matched by itself before the general conversion
    // gets to see it.
    constexpr uint32_t kEarlyCodeOf2012 = 0x06060000;
    const std::optional<uint32_t> code = ParseVersion(*text);
    // Text that does not begin with a number gives the current version instead of an error.
    fAdjust.fProcessVersion = !code                       ? CurrentProcessVersion()
                              : *code == kEarlyCodeOf2012 ? zv_process_version::k2012
                                                          : ProcessVersionFromInt(*code, fOptions.fClampVersion);
  }

  /// The newest version that has changed the meaning of none of the stored values.
  void InferProcessVersion() {
    const auto isStored = [this](Setting id) { return fReader.Get_int32(SettingName(id)).has_value(); };
    // The walk relies on the order of the table. Each row whose changed settings are all absent
    // moves the version on, and the first row with a stored one ends the walk. If that is the very
    // first row, the version in the record stays.
    for (const zv_process_version_row& row : ProcessVersionTable()) {
      if (std::ranges::any_of(row.fChangedSettings, isStored)) break;
      fAdjust.fProcessVersion = row.fVersion;
    }
    // Before there was a choice, every vignette was painted.
    if (!isStored(kPostCropVignetteStyle) && StoredValue(kPostCropVignetteAmount).value_or(0) != 0) {
      fAdjust[kPostCropVignetteStyle] = kVignettePaintOverlay;
    }
  }

  /// Older settings corrected colour fringes by other means.
  void CarryOverFringeSettings() {
    const auto isChanged = [this](Setting id) {
      // A value outside the range differs from the default too, but must not pass for a change
      // that was made.
      return fAdjust[id] != Default(id) && IsSettingInRange(id, fAdjust[id]);
    };
    // A stored choice, even one that is off, is never overruled.
    if (!fReader.Exists(SettingName(kAutoLateralCA)) &&
        (isChanged(kLensProfileEnable) || isChanged(kChromaticAberrationR) || isChanged(kChromaticAberrationB))) {
      fAdjust[kAutoLateralCA] = 1;
    }
    if (fAdjust[kDefringe] > 0 && !fReader.Exists(SettingName(kDefringePurpleAmount))) {
      // The whole group is reset before the amount is set, so that the amount of 1 stands whatever
      // the group contains.
      for (const Setting id : kDefringeSettings) fAdjust[id] = Default(id);
      fAdjust[kDefringePurpleAmount] = 1;
    }
  }

  const zv_params_reader& fReader;
  zv_adjust_params& fAdjust;
  const zv_adjust_read_options& fOptions;

  // These three are computed from fReader in the constructor. Members are initialized in the order
  // of declaration, so fReader must stay above them.
  const std::optional<uint32_t> fWriterVersion;
  const bool fAutoTone;
  const bool fAutoGray;
  // Set by ReadValue and used by ReadSwitches to tell whether stored values should end an
  // automatic mode.
  bool fHasToneValue = false;
  bool fHasGrayValue = false;
};

}  // namespace

void ReadAdjustParams(const zv_params_reader& reader, zv_adjust_params& adjust, const zv_adjust_read_options& options) {
  AdjustReader(reader, adjust, options).Read();
}

bool HasDevelopSettings(const zv_params_reader& reader) {
  // Any one of these is enough by its mere presence. No content is parsed, so a damaged record
  // counts as well.
  constexpr const char* kRecordKeys[] = {
      "ProcessVersion",  "WhiteBalance", "CameraProfile", "RedEyeInfo", "FramesInfo",
      "RetouchInfo",     "RetouchAreas", "FullBlur",      "LookTable",  "LensProfileSetup",
      "LensProfileName", "RGBTable",     "Look"};
  const auto exists = [&](std::string_view key) { return reader.Exists(key); };
  if (std::ranges::any_of(kRecordKeys, exists)) return true;
  // A white counts here only as a full pair on one scale, although StoredWhite can also combine
  // one slider from each.
  if (exists("Temperature") && exists("Tint")) return true;
  if (exists("IncrementalTemperature") && exists("IncrementalTint")) return true;

  for (const Setting id : kAllSettings) {
    if (exists(SettingName(id)) || (kLegacyAutoSettings.Contains(id) && exists(AutoSettingName(id)))) return true;
  }
  for (const Switch id : kAllSwitches) {
    if (exists(SwitchName(id))) return true;
  }
  // Each suffix is copied into a string, since the literals in the next line can only be joined to
  // one. The keys are tested per channel, so a curve with a single channel is found.
  for (const std::string suffix : kCurveChannelSuffixes) {
    if (exists("ToneCurve" + suffix) || exists("ToneCurvePV2012" + suffix)) return true;
  }
  for (const CorrectionKind kind : kAllCorrectionKinds) {
    if (exists(CorrectionListName(kind))) return true;
  }
  return false;
}
