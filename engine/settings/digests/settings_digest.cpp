/*
 * Reduces a snapshot of settings to one MD5 fingerprint. SnapshotDigest goes through the subjects
 * in a fixed order and leaves out many values that have no effect in the current state, so that
 * snapshots differing only in those share a fingerprint. Masks, tables and local corrections enter
 * by digests of their own. The labels, the order and the conditions all shape the result: changing
 * one of them changes fingerprints computed earlier.
 */
#include "settings/digests/settings_digest.h"

#include <charconv>

#include "foundation/core/scalar.h"
#include "foundation/text/numbers.h"
#include "negative/negative.h"
#include "negative/profiles/camera_profile.h"
#include "negative/profiles/profile_names.h"
#include "settings/digests/fingerprint_writer.h"
#include "settings/digests/stored_precision.h"
#include "settings/masks/mask.h"
#include "settings/params.h"

namespace {

using enum Setting;

/// The label, then each number after a blank.
void AddLine(dng_md5_printer& printer, std::string_view label, std::integral auto... numbers) {
  printer.Process(label);
  for (const int64_t number : {int64_t{numbers}...}) {
    // The blank keeps the numbers apart: 1 and 23 give " 1 23", but 12 and 3 give " 12 3". The
    // longest 64-bit number takes 20 characters with its sign, so 24 are enough.
    char text[24] = " ";
    printer.Process(text, std::to_chars(text + 1, std::end(text), number).ptr - text);
  }
}

/// Masks enter by their fingerprints, so that the cost does not grow with the length of a stroke.
void WriteCorrection(zv_fingerprint_structured_writer& writer, const zv_local_correction& correction) {
  writer.SetReal("CorrectionAmount", correction.fAmount);
  writer.SetBoolean("CorrectionActive", correction.fActive);
  for (const LocalValue slot : kStoredLocalValues) {
    // An unset value acts as 0, and may be stored as that.
    if (correction.IsSet(slot) && correction.Value(slot) != 0)
      writer.SetReal(LocalValueName(slot), correction.Value(slot));
  }
  for (const zv_mask_ref& mask : correction.fMasks) {
    if (!mask) continue;
    writer.SetFingerprint(MaskKindName(mask->Kind()), mask.Fingerprint());
    writer.SetReal("MaskValue", mask->fMaskValue);
  }
  // A neutral range mask adds nothing, not even its version, so the correction digests as if it
  // had none.
  if (correction.fRangeMask.IsNeutral()) return;
  writer.SetInteger("Version", static_cast<int32_t>(correction.fRangeMask.fVersion));
  writer.SetFingerprint("CorrectionRangeMask", correction.fRangeMask.Digest());
}

/// The digest of a snapshot, a subject at a time.
class SnapshotDigest {
 public:
  // Holds references, so the snapshot and the picture must outlive the object. A picture without a
  // negative counts as colour.
  SnapshotDigest(const zv_params_snapshot& snapshot, const zv_digest_target& picture)
      : fSnapshot(snapshot),
        fAdjust(snapshot.fAdjust),
        fPicture(picture),
        fIsColor(!picture.fNegative || !picture.fNegative->IsMonochrome()),
        fIs2012(IsProcessVersion2012OrLater(fAdjust.fProcessVersion)) {}

  dng_fingerprint Compute() {
    if (const uint32_t version = fPicture.fCameraModelProcessingVersion) {
      fPrinter.Process("CameraModelProcessingVersion=" + FormatInteger(version) + "d");
    }
    AddBasics();
    if (fIsColor) AddProfile();
    if (fSnapshot.fCrop.IsValid()) fSnapshot.fCrop.AddToDigest(fPrinter);
    AddColor();
    AddLocalEdits();
    AddEffects();
    AddGeometry();
    AddTone2012();
    AddProcessVersion();
    AddDefringe();
    AddRangeMaskStatistics();
    AddLook();
    return fPrinter.Result();
  }

 private:
  using List = std::initializer_list<Setting>;

  template <class Settings = List>
  void Add(const Settings& settings) {
    // Without a reference the value enters unlabelled even when it is neutral, so it is told from
    // the others by its place alone.
    for (const Setting id : settings) AddSettingToDigest(fPrinter, fAdjust, id);
  }

  template <class Settings = List>
  void AddUnlessNeutral(const Settings& settings) {
    // A neutral value is left out, so the others carry their names to show which they are.
    for (const Setting id : settings) AddSettingToDigest(fPrinter, fAdjust, id, SettingNeutralValue(id));
  }

  bool ChoosesLegacyTone() const { return !fIs2012 && !fAdjust.IsOn(Switch::kAutoTone); }

  void AddBasics() {
    AddWhiteBalanceToDigest(fPrinter, fAdjust);
    if (fAdjust.IsOn(Switch::kAutoTone)) fPrinter.Process("AutoTone");
    if (ChoosesLegacyTone()) Add(kLegacyAutoSettings);
    Add(zv_setting_run{kSaturation, kBlueSaturation});

    // If either curve is present, both are walked; a channel that is not valid then adds nothing.
    if (fAdjust.fToneCurve.IsNull() && fAdjust.fToneCurve2012.IsNull()) return;
    for (const zv_tone_curve* curve : {&fAdjust.fToneCurve, &fAdjust.fToneCurve2012}) {
      for (const zv_tone_curve_channel& channel : curve->fChannels) AddToneCurveChannelToDigest(fPrinter, channel);
    }
  }

  void AddProfile() {
    const dng_camera_profile* found =
        fPicture.fNegative ? fPicture.fNegative->ProfileByID(fAdjust.fCameraProfile) : nullptr;
    // The negative's own profile is preferred, because its ID may hold a fingerprint that the
    // settings lack. If none is found, the ID in the settings stands as it is.
    const dng_camera_profile_id id = found ? found->ProfileID() : fAdjust.fCameraProfile;
    fPrinter.Process(id.fName.View());
    // A built-in profile enters by name alone; another one also by its fingerprint, as two may
    // share a name.
    if (!IsBuiltInCameraProfileName(id.fName) && id.fFingerprint.IsValid()) fPrinter.Process(id.fFingerprint);
  }

  void AddColor() {
    if (ChoosesLegacyTone()) AddUnlessNeutral({kFillLight, kHighlightRecovery});
    AddUnlessNeutral({kVibrance});
    // Only the mixer in use enters, so moving a colour slider of a grey picture changes nothing.
    // The automatic grey mix enters as a text, without its values.
    if (!fAdjust.IsOn(Switch::kConvertToGrayscale)) {
      AddUnlessNeutral(kColorMixerSettings);
    } else if (fAdjust.IsOn(Switch::kAutoGrayscaleMix)) {
      fPrinter.Process("ConvertToGrayscaleAutoGrayscaleMix");
    } else {
      fPrinter.Process("ConvertToGrayscale");
      AddUnlessNeutral(kGrayMixerSettings);
    }
    AddUnlessNeutral(zv_setting_run{kSplitToningShadowHue, kParametricHighlightSplit});
  }

  void AddLocalEdits() {
    if (!fAdjust.fRetouch.IsEmpty()) fPrinter.Process(fAdjust.fRetouch.Fingerprint());
    fPrinter.Process(fAdjust.fOpenEye.Fingerprint());
    dng_string_list eyes;
    fAdjust.fRedEye.Format(eyes);
    for (const dng_string& line : eyes) fPrinter.Process(line.View());
    fAdjust.fFrames.AddToDigest(fPrinter);
    AddLocalCorrectionsToDigest(fPrinter, fAdjust);
  }

  void AddEffects() {
    if (!fIs2012) AddUnlessNeutral({kClarity});
    // The details of sharpening count as soon as the whole picture or a local correction sharpens.
    if (fAdjust[kSharpness] != 0 || fAdjust.fLocalCorrections.UsesValue(LocalValue::kSharpness)) {
      Add({kSharpenRadius, kSharpenDetail, kSharpenEdgeMasking});
    }
    if (fAdjust[kPostCropVignetteAmount] != 0) {
      fPrinter.Process("PostCropVignette");
      Add(zv_setting_run{kPostCropVignetteAmount, kPostCropVignetteStyle});
      if (fAdjust.UsesPostCropHighlightContrast()) Add({kPostCropVignetteHighlightContrast});
    }
    AddUnlessNeutral({kGrainAmount});
    // Size, frequency and seed matter only with grain: at amount 0 a new seed leaves the digest
    // alone. A seed of 0 is not entered.
    if (fAdjust[kGrainAmount] != 0) {
      fPrinter.Process("Grain");
      Add({kGrainSize, kGrainFrequency});
      if (fAdjust.fGrainSeed != 0) fPrinter.ProcessValues(fAdjust.fGrainSeed);
    }
    for (const Setting id : {kColorNoiseReductionDetail, kColorNoiseReductionSmoothness, kLuminanceNoiseReductionDetail,
                             kLuminanceNoiseReductionContrast}) {
      if (fAdjust.IsSettingActive(id)) Add({id});
    }
  }

  void AddGeometry() {
    AddUnlessNeutral({kLensProfileEnable});
    if (fAdjust[kLensProfileEnable] != 0) fAdjust.fLensProfile.AddToDigest(fPrinter);
    AddUnlessNeutral({kLensManualDistortionAmount, kPerspectiveVertical, kPerspectiveHorizontal, kPerspectiveRotate,
                      kPerspectiveAspect, kPerspectiveTruline, kPerspectiveX, kPerspectiveY, kPerspectiveScale});
    fAdjust.fTruline.AddDigest(fPrinter);
    AddTrulineSegmentsDigest(fAdjust.fTrulineSegments, fPrinter);
    AddUnlessNeutral({kAutoLateralCA});
  }

  void AddTone2012() {
    if (!fIs2012) return;
    Add(zv_setting_run{kExposure2012, kClarity2012});
    Add({kToneMapStrength, kDehaze});
  }

  /// The two newest versions differ in their local corrections only.
  void AddProcessVersion() {
    const zv_local_corrections& local = fAdjust.fLocalCorrections;
    // A picture of version 2017 without local corrections that act, and without a range mask, is
    // entered as 2012, and so can share its fingerprint with the same settings in the older
    // version.
    const bool sameAs2012 =
        IsProcessVersion2017OrLater(fAdjust.fProcessVersion) && !local.HasEffect() && !local.HasRangeMask();
    WriteProcessVersionDigest(fPrinter, sameAs2012 ? zv_process_version::k2012 : fAdjust.fProcessVersion);
  }

  void AddDefringe() {
    if (!fIsColor || !fAdjust.IsSettingActive(kDefringePurpleAmount)) return;
    Add({kDefringePurpleAmount, kDefringeGreenAmount});
    // A hue range enters only with its own amount: purple 3 and green 0 add both amounts, but the
    // limits of purple alone.
    if (fAdjust[kDefringePurpleAmount] > 0) Add({kDefringePurpleHueLo, kDefringePurpleHueHi});
    if (fAdjust[kDefringeGreenAmount] > 0) Add({kDefringeGreenHueLo, kDefringeGreenHueHi});
  }

  void AddRangeMaskStatistics() {
    const zv_range_mask_map_info& info = fAdjust.fRangeMaskMapInfo;
    if (!info.IsValid()) return;
    for (const auto& limits : {info.fRGBMin, info.fRGBMax, info.fLabMin, info.fLabMax}) {
      for (const float limit : limits) fPrinter.ProcessValues(AtStoredPrecision(limit));
    }
  }

  void AddLook() {
    if (!fSnapshot.fLook.IsApplied()) return;
    AddAdjustParamsToDigest(fPrinter, fSnapshot.fLook);
    // The output depth enters for an applied look whether or not the switch is on; the switch only
    // decides the label before it.
    AddLine(fPrinter, fAdjust.IsOn(Switch::kOverrideLookVignette) ? "OverrideLookVignette" : "",
            fSnapshot.fOutputDepth);
  }

  const zv_params_snapshot& fSnapshot;
  // Must stay declared ahead of fIs2012, whose initialiser reads it.
  const zv_adjust_params& fAdjust;
  const zv_digest_target& fPicture;
  const bool fIsColor;
  const bool fIs2012;
  dng_md5_printer fPrinter;
};

void AddLookCurves(dng_md5_printer& printer, const zv_tone_curve& curve) {
  // In the order of the channels. As empty ones are skipped, the label is what tells a lone red
  // curve from a lone green one.
  constexpr const char* kLabels[] = {"MainCurve", "RedCurve", "GreenCurve", "BlueCurve"};
  for (uint32_t index = 0; index < zv_tone_curve::kChannelCount; ++index) {
    const zv_tone_curve_channel& channel = curve.fChannels[index];
    if (!channel.IsValid() || channel.IsNull()) continue;
    printer.Process(kLabels[index]);
    AddToneCurveChannelToDigest(printer, channel);
  }
}

void AddLookTables(dng_md5_printer& printer, const zv_adjust_params& adjust) {
  if (adjust.fLookTable.IsValid()) {
    printer.Process(adjust.fLookTable.Fingerprint());
    // A look table at amount 1 adds no amount, while the RGB table below always does. At 0.5 the
    // text is "Amount 0.50".
    if (adjust.fLookTable.Amount() != 1) printer.Process("Amount " + FormatFixed(adjust.fLookTable.Amount(), 2));
  }
  if (adjust.fRGBTable.IsValid()) {
    printer.Process(adjust.fRGBTable.Fingerprint());
    printer.Process("RGB Amount " + FormatFixed(adjust.fRGBTable.Amount(), 2));
  }
}

}  // namespace

void AddSettingToDigest(dng_md5_printer& printer, const zv_adjust_params& adjust, Setting id,
                        std::optional<int32_t> reference) {
  // An automatic setting enters as a mark instead of its value, so a newly computed value does not
  // change the digest.
  if (adjust.fAutomatic[id]) {
    printer.Process(" A");
  } else if (adjust[id] != reference) {
    AddLine(printer, reference ? SettingName(id) : "", adjust[id]);
  }
}

void AddWhiteBalanceToDigest(dng_md5_printer& printer, const zv_adjust_params& adjust) {
  // Any mode but custom enters by its number, so kDaylight gives "P 2" and the stored custom white
  // is ignored.
  if (adjust.fWhiteBalanceMode != WhiteBalanceMode::kCustom) {
    return AddLine(printer, "P", static_cast<int32_t>(adjust.fWhiteBalanceMode));
  }
  const auto [x, y] = adjust.fCustomWhite;
  // Four decimals count: x 0.34567 and y 0.3585 give "3457 3585".
  AddLine(printer, FormatInteger(RoundTo<int32_t>(x * 10000)), RoundTo<int32_t>(y * 10000));
}

void AddToneCurveChannelToDigest(dng_md5_printer& printer, const zv_tone_curve_channel& channel) {
  if (!channel.IsValid()) return;
  for (const auto [input, output] : channel.Points()) AddLine(printer, "TC", input, output);
}

void AddLocalCorrectionsToDigest(dng_md5_printer& printer, const zv_adjust_params& adjust) {
  for (const CorrectionKind kind : kAllCorrectionKinds) {
    const auto& corrections = adjust.fLocalCorrections.List(kind).fCorrections;
    if (corrections.empty()) continue;
    // A writer for each list, so that a list enters as one fingerprint behind its name. An item's
    // scope ends with its turn of the loop, before the result is taken.
    zv_fingerprint_structured_writer writer;
    for (uint32_t index = 0; const zv_local_correction& correction : corrections) {
      const zv_structured_scope item = writer.BeginArrayItem(++index);
      WriteCorrection(writer, correction);
    }
    printer.Process(CorrectionListName(kind));
    printer.Process(writer.Result());
  }
}

void WriteProcessVersionDigest(dng_md5_printer& printer, zv_process_version version) {
  AddLine(printer, "ProcessVersion", static_cast<uint32_t>(MakeSupportedVersion(version)));
}

void AddAdjustParamsToDigest(dng_md5_printer& printer, const zv_look_params& look) {
  const zv_adjust_params& adjust = look.fAdjust;
  printer.Process("LookAmount " + FormatFixed(look.fAmount, 2));
  if (const dng_camera_profile_id& profile = adjust.fCameraProfile; profile.IsValid()) {
    printer.Process("ProfileName" + profile.fName.Str());
    if (profile.fFingerprint.IsValid()) {
      printer.Process("ProfileFingerprint");
      printer.Process(profile.fFingerprint);
    }
  }
  // An unspecified switch adds nothing, which keeps it apart from one that is expressly off.
  if (adjust[Switch::kConvertToGrayscale] != SwitchState::kUnspecified) {
    printer.Process(adjust.IsOn(Switch::kConvertToGrayscale) ? "ConvertToGrayscale" : "NoConvertToGrayscale");
  }

  // A look without a white balance enters 0 and 0, so the line is there in either case.
  const zv_temp_tint white = adjust.WhiteBalanceTempTint().value_or(zv_temp_tint());
  AddLine(printer, "WhiteBalance", white.fTemperature, white.fTint);
  for (const Setting id : kAllSettings) {
    // Settings that a look never blends are left out, and an unset one counts as neutral, so the
    // value entered below is a set one.
    if (LookBlendKind(id) != LookBlend::kNever && adjust.ValueOrNeutral(id) != SettingNeutralValue(id)) {
      AddLine(printer, SettingName(id), adjust[id]);
    }
  }

  AddLookCurves(printer, adjust.fToneCurve2012);
  AddLocalCorrectionsToDigest(printer, adjust);
  AddLookTables(printer, adjust);
}

dng_fingerprint ComputeSettingsFingerprint(const zv_params_snapshot& snapshot, const zv_digest_target& picture) {
  // The temporary lives to the end of the expression, so its references to the two arguments stay
  // valid throughout.
  return SnapshotDigest(snapshot, picture).Compute();
}
