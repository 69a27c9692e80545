/*
 * Writes an adjustments record as stored keys, leaving out what has no effect or what a reader
 * would assume anyway. The constructor turns the kind of image and the write mode into a few fixed
 * choices, which each step then consults. Many steps also remove keys that no longer apply,
 * because the target may still hold those of an earlier save. Others leave the existing keys alone
 * when they have nothing to write, so the two habits must not be mixed up when a step is changed.
 */
#include <algorithm>

#include "negative/engine_negative.h"
#include "settings/adjust/selection.h"
#include "settings/looks/look_params.h"
#include "settings/xmp/adjust_xmp.h"
#include "settings/xmp/corrections_xmp.h"
#include "settings/xmp/geometry_xmp.h"
#include "settings/xmp/params_writer.h"
#include "settings/xmp/range_mask_xmp.h"

namespace {

/// Of the layout of the keys, not of the engine.
constexpr char kWriterVersion[] = "10.4";

// Holds references to the writer and the record and a plain pointer to the look, so it must not
// outlive them. Writing changes only the target, never the record.
class AdjustWriter {
 public:
  // A look is always treated as rendered, so its white is stored as increments that do not depend
  // on one picture. The initializer of fRendered reads fForLook, which must therefore be declared
  // first.
  AdjustWriter(const zv_params_writer& writer, const zv_adjust_params& adjust, uint32_t imageKind,
               SettingsWriteMode mode, const zv_look_params* appliedLook)
      : fWriter(writer),
        fAdjust(adjust),
        fAppliedLook(appliedLook),
        fForLook(mode == SettingsWriteMode::kLook),
        fRendered(fForLook || (imageKind & kImageKindRendered)) {
    // The kind of image is ignored for a look, which is never narrowed to what a monochrome
    // picture can use.
    fSelection.SetAll(!fForLook && (imageKind & kImageKindMonochrome));
  }

  void Write() const {
    WriteVersions();
    WriteWhiteBalance();
    for (const Setting id : kAllSettings) WriteValue(id);
    for (const Switch id : kAllSwitches) WriteSwitch(id);
    WriteCurve("ToneCurve", fAdjust.fToneCurve, "ToneCurveName");
    // A look gets this curve without its name.
    WriteCurve("ToneCurvePV2012", fAdjust.fToneCurve2012, fForLook ? nullptr : "ToneCurveName2012");
    if (fSelection[SettingGroup::kCalibration]) WriteCameraProfile();
    if (!fForLook) WriteGeometry();
    WriteDigest("AutoToneDigestPV2", fAdjust.fAutoToneDigestPV2);
    WriteDigest("AutoToneDigest", fAdjust.fAutoToneDigest);
    WriteDigest("AutoToneDigestNoSat", fAdjust.fAutoToneDigestNoSat);
    if (!fForLook) WritePictureRecords();
    WriteCorrections();
    WriteTable("LookTable", fAdjust.fLookTable);
    WriteTable("RGBTable", fAdjust.fRGBTable);
    WriteDigest("ToggleStyleDigest", fAdjust.fToggleStyleDigest);
    if (fAdjust.fToggleStyleDigest.IsValid()) fWriter.Set_real64("ToggleStyleAmount", fAdjust.fToggleStyleAmount);
  }

 private:
  void WriteVersions() const {
    // ParseVersion turns this into 0x0A040000. Its presence is what lets a reader give defaults to
    // the values left out below; without it they would keep whatever the receiving record held.
    fWriter.SetString("Version", kWriterVersion);
    // Removed, so that a reader finds no stale version and can infer one if its options allow.
    if (fAdjust.fProcessVersion == zv_process_version::kUnset) return fWriter.Remove("ProcessVersion");
    fWriter.SetVersion("ProcessVersion", static_cast<uint32_t>(fAdjust.fProcessVersion));
  }

  /// Nothing while the white is not known.
  std::optional<zv_temp_tint> Sliders() const {
    const WhiteBalanceMode mode = fAdjust.fWhiteBalanceMode;
    // Needs no white: as shot on a rendered picture means no shift, so it comes before the check
    // that the white is valid.
    if (fRendered && IsAsShot()) return zv_temp_tint();
    // Every mode but the custom one relies on the white that was resolved for it, which may not be
    // known yet.
    const dng_xy_coord& white = mode == WhiteBalanceMode::kCustom ? fAdjust.fCustomWhite : fAdjust.fResolvedWhite;
    if (!white.IsValid()) return std::nullopt;
    return WhiteBalanceTempTintFromXY(white, fRendered ? WhiteBalanceScale::kRelative : WhiteBalanceScale::kAbsolute);
  }

  bool IsAsShot() const {
    return fAdjust.fWhiteBalanceMode == WhiteBalanceMode::kAsShot ||
           fAdjust.fWhiteBalanceMode == WhiteBalanceMode::kAsShotAlternate;
  }

  void WriteWhiteBalance() const {
    const bool selected = fSelection[SettingGroup::kWhiteBalance];
    // With no mode to write, the keys already in the target are left as they are.
    if (selected && fAdjust.fWhiteBalanceMode == WhiteBalanceMode::kUnspecified) return;
    // Both scales are cleared before either is written. Otherwise a leftover absolute pair would
    // win over new increments when the settings are read back.
    for (const char* key :
         {"WhiteBalance", "AutoWhiteVersion", "Temperature", "Tint", "IncrementalTemperature", "IncrementalTint"}) {
      fWriter.Remove(key);
    }
    if (!selected) return;

    const std::optional<zv_temp_tint> sliders = Sliders();
    if (!fForLook) {
      // The named lights mean nothing to a picture that is already rendered.
      const bool isAuto = fAdjust.fWhiteBalanceMode == WhiteBalanceMode::kAuto;
      // Only with known sliders can the custom mode stand in for a named one, since a reader
      // refuses a custom mode that has no white.
      const bool asCustom = fRendered && sliders && !isAuto && !IsAsShot();
      fWriter.SetString("WhiteBalance",
                        WhiteBalanceModeName(asCustom ? WhiteBalanceMode::kCustom : fAdjust.fWhiteBalanceMode));
      // Without this key a reader would take the stored white for that of another version and not
      // return to the automatic mode.
      if (isAuto && sliders) fWriter.Set_uint32("AutoWhiteVersion", kAutoWhiteVersion);
    }
    if (!sliders) return;
    // Increments carry a plus sign, absolute temperatures do not. The tint has one on both scales,
    // as it runs to either side of zero.
    fWriter.Set_int32(fRendered ? "IncrementalTemperature" : "Temperature", sliders->fTemperature, /*plus=*/fRendered);
    fWriter.Set_int32(fRendered ? "IncrementalTint" : "Tint", sliders->fTint, /*plus=*/true);
  }

  bool IsWorthWriting(Setting id) const {
    // Tested before the blending, so a look keeps its grey mixer values even where they would not
    // blend.
    if (fForLook && IsGrayMixerSetting(id)) return true;
    if (fForLook && LookBlendKind(id) == LookBlend::kNever) return false;
    // Being active in either situation is enough, so a value that matters only once the look is
    // taken away is not lost.
    return fAdjust.IsSettingActive(id, fAppliedLook) || fAdjust.IsSettingActive(id);
  }

  void WriteValue(Setting id) const {
    const bool selected = fSelection.IsSettingSelected(id);
    const bool automatic = fAdjust.fAutomatic[id];
    if (kLegacyAutoSettings.Contains(id)) {
      // Only true is ever stored; an automatic flag that is off shows as an absent key.
      selected&& automatic ? fWriter.SetBoolean(AutoSettingName(id), true) : fWriter.Remove(AutoSettingName(id));
    }

    const char* key = SettingName(id);
    const int32_t value = fAdjust[id];
    if (!IsSettingInRange(id, value)) {
      // An unusable value is not written. The old key goes if the setting is automatic or not
      // selected, because a reader lets a stored number win over the automatic key; otherwise it
      // is left alone.
      if (!selected || automatic) fWriter.Remove(key);
    } else if (!selected || !IsWorthWriting(id)) {
      fWriter.Remove(key);
    } else if (const int32_t scale = SettingScale(id); scale == 1) {
      // The plus sign is given only to settings that can also be negative.
      fWriter.Set_int32(key, value, /*plus=*/SettingMinimum(id) < 0);
    } else {
      // One decimal place for a scale of 10 and two for any other. With a scale of 100, 35 is
      // written as +0.35 and read back as 35, and zeros at the end are kept, as in +0.50.
      const uint32_t places = scale == 10 ? 1 : 2;
      fWriter.Set_real64(key, fAdjust.ValueAsReal(id) / scale, {.fPlaces = places, .fTrim = false, .fPlus = true});
    }
  }

  /// A switch in the state that readers assume is left out.
  bool IsWorthWriting(Switch id) const {
    switch (id) {
      case Switch::kConvertToGrayscale:
      // For these two, on and off are both choices to keep, and only the unspecified state is left
      // out.
      case Switch::kOverrideLookVignette: return fAdjust[id] != SwitchState::kUnspecified;
      // The automatic mixer has no meaning unless the picture is converted to greyscale.
      case Switch::kAutoGrayscaleMix: return fAdjust.IsOn(id) && fAdjust.IsOn(Switch::kConvertToGrayscale);
      case Switch::kAutoTone: return fAdjust.IsOn(id);
      // The remaining switches are taken as on when absent, so only off is stored.
      default: return fAdjust[id] == SwitchState::kOff;
    }
  }

  void WriteSwitch(Switch id) const {
    if (!IsWorthWriting(id) || !fSelection.IsSwitchSelected(id)) return fWriter.Remove(SwitchName(id));
    fWriter.SetBoolean(SwitchName(id), fAdjust.IsOn(id));
  }

  void WriteCurve(const char* key, const zv_tone_curve& curve, const char* nameKey) const {
    // One valid channel is enough to write the curve. With none, neither the curve nor its name is
    // touched.
    if (std::ranges::none_of(curve.fChannels, &zv_tone_curve_channel::IsValid)) return;
    if (nameKey) fWriter.SetString(nameKey, curve.PresetName());
    fWriter.SetToneCurve(key, curve);
  }

  void WriteProfile(const std::string& key, const dng_camera_profile_id& profile) const {
    fWriter.SetStringOrRemove(key, profile.fName);
    // An invalid profile is written with a blank fingerprint, so that the digest of an earlier one
    // does not stay behind.
    fWriter.SetFingerprint(key + "Digest", profile.IsValid() ? profile.fFingerprint : dng_fingerprint());
  }

  void WriteCameraProfile() const {
    const bool named = fAdjust.fCameraProfile.IsValid();
    WriteProfile("CameraProfile", fAdjust.fCameraProfile);
    // The missing profile is kept only beside a valid one; otherwise a blank one is written in its
    // place.
    WriteProfile("MissingCameraProfile", named ? fAdjust.fMissingCameraProfile : dng_camera_profile_id());
  }

  void WriteGeometry() const {
    WriteLensProfileSetup(fAdjust.fLensProfile, fWriter);
    // Empty transforms and segments are not written. A reader resets both when they are absent,
    // because the version above is always stored.
    if (fAdjust.fTruline.HasTransforms()) WriteTruline(fAdjust.fTruline, fWriter);
    if (!fAdjust.fTrulineSegments.empty()) WriteTrulineSegments(fAdjust.fTrulineSegments, fWriter);
  }

  void WriteDigest(const char* key, const dng_fingerprint& digest) const {
    // A digest that was never computed leaves the key in the target alone.
    if (digest.IsValid()) fWriter.SetFingerprint(key, digest);
  }

  template <class Record>
  void WriteLines(const char* key, bool present, const Record& record,
                  void (Record::*print)(dng_string_list&) const) const {
    dng_string_list lines;
    // An absent record is not printed, but its empty list still goes to the writer. The printing
    // method is passed in because the record types name theirs differently.
    if (present) (record.*print)(lines);
    fWriter.SetStringList(key, lines);
  }

  /// What belongs to one picture, and so to no look.
  void WritePictureRecords() const {
    // The seed belongs to the picture even when the grain comes from the applied look. Zero is not
    // stored, as a reader assumes it for a stored grain amount without a seed.
    const bool lookHasGrain = fAppliedLook && fAppliedLook->IsApplied() && fAppliedLook->fAdjust.HasGrain();
    if (fAdjust.fGrainSeed != 0 && (fAdjust.HasGrain() || lookHasGrain)) {
      fWriter.Set_uint32("GrainSeed", fAdjust.fGrainSeed);
    }

    WriteLines("RedEyeInfo", !fAdjust.fRedEye.IsEmpty(), fAdjust.fRedEye, &zv_redeye_params::Format);
    WriteLines("FramesInfo", !fAdjust.fFrames.IsEmpty(), fAdjust.fFrames, &zv_frames_params::Print);
    WriteLines("BlendLooksInfo", !fAdjust.fBlendLooks.fEntries.empty(), fAdjust.fBlendLooks,
               &BlendLookParamList::WriteText);

    // The spots are written in both forms. A reader prefers the areas and turns to the lines only
    // if these are absent or damaged.
    zv_xmp_structured_writer areas = fWriter.Replace("RetouchAreas");
    WriteRetouchAreas(fAdjust.fRetouch, areas);
    WriteLines("RetouchInfo", !fAdjust.fRetouch.IsEmpty(), fAdjust.fRetouch, &zv_retouch_params::Format);

    const zv_blur_params& blur = fAdjust.fFullBlur;
    // A radius of zero means no blur, and a reader would ignore such a line anyway.
    fWriter.SetStringList("FullBlur", blur.fRadius != 0 ? dng_string_list{blur.Format()} : dng_string_list());
  }

  void WriteCorrections() const {
    for (const CorrectionKind kind : kAllCorrectionKinds) {
      // Done for every kind, including those with an empty list, so that corrections since deleted
      // do not come back from the target.
      zv_xmp_structured_writer list = fWriter.Replace(CorrectionListName(kind));
      WriteLocalCorrections(fAdjust.fLocalCorrections.List(kind), list);
    }
    if (fAdjust.fLocalCorrections.HasRangeMask()) {
      zv_xmp_structured_writer info = fWriter.Replace("RangeMaskMapInfo");
      WriteRangeMaskMapInfo(fAdjust.fRangeMaskMapInfo, info);
    }
  }

  void WriteTable(const std::string& key, const dng_big_table& table) const {
    // Without a valid table both keys stay as they are in the target.
    if (!table.IsValid()) return;
    fWriter.SetBigTable(key, table);
    // An amount of 1 is left out. The old key must then go, or a reader would apply an earlier
    // amount to the new table.
    table.Amount() != 1 ? fWriter.Set_real64(key + "Amount", table.Amount()) : fWriter.Remove(key + "Amount");
  }

  const zv_params_writer& fWriter;
  const zv_adjust_params& fAdjust;
  // Null when no look is applied. It is used to judge which values are active and whether there is
  // grain.
  const zv_look_params* fAppliedLook;
  const bool fForLook;
  const bool fRendered;
  // Filled in the body of the constructor, so it cannot be const like the other choices.
  zv_params_selection fSelection;
};

}  // namespace

void WriteAdjustParams(const zv_params_writer& writer, const zv_adjust_params& adjust, uint32_t imageKind,
                       SettingsWriteMode mode, const zv_look_params* appliedLook) {
  AdjustWriter(writer, adjust, imageKind, mode, appliedLook).Write();
}
