/*
 * Builds the styles that a picture can be given and judges them against it. A style works out its
 * monochrome flag and fingerprint once, when it is constructed, and afterwards only hands out
 * shared content. Compatibility compares a style's metadata and profile name with the known facts
 * and profiles in zv_style_manager_setup, while IsLegacy asks whether something newer or better is
 * available. Looks that stand in for profiles are compared with the global preset list, so that
 * answer depends on what is installed as well as on the picture.
 */
#include "settings/styles/style.h"

#include <algorithm>

#include "negative/engine_negative.h"
#include "negative/profiles/camera_profile.h"
#include "negative/profiles/profile_names.h"
#include "settings/lists/preset_list.h"
#include "settings/looks/look_params.h"

namespace {

bool RendersMonochrome(const zv_look_params& look) {
  if (!look.IsApplied()) return false;
  const zv_adjust_params& adjust = look.fAdjust;
  if (IsMonochromeCameraProfileName(adjust.fCameraProfile.fName) || adjust.IsOn(Switch::kConvertToGrayscale))
    return true;
  if (adjust.fLookTable.MakesMonochrome()) return true;
  // At a lower amount some colour would come back.
  return adjust.fRGBTable.MakesMonochrome() && !(look.fMetadata.fSupportsAmount && adjust.fRGBTable.HasAmountRange());
}

// Feeds the identity of a look or preset that has no UUID into the digest. Only what is not
// supported adds a word, such as "NoColor", so a style that supports everything adds none. Default
// texts are used, so that the language does not change the result.
void AddMetadata(dng_md5_printer& printer, const zv_style_metadata& metadata) {
  printer.Process(metadata.fName.DefaultText().View());
  printer.Process(metadata.fGroup.DefaultText().View());
  if (metadata.fCluster.NotEmpty()) printer.Process("Cluster" + metadata.fCluster.Str());
  for (const auto& [supported, word] : {std::pair(metadata.fSupportsAmount, "NoAmount"),
                                        {metadata.fSupportsColor, "NoColor"},
                                        {metadata.fSupportsMonochrome, "NoMonochrome"},
                                        {metadata.fSupportsHighDynamicRange, "NoHDR"},
                                        {metadata.fSupportsNormalDynamicRange, "NoNDR"},
                                        {metadata.fSupportsSceneReferred, "NoSceneReferred"},
                                        {metadata.fSupportsOutputReferred, "NoOutputReferred"}}) {
    if (!supported) printer.Process(word);
  }
  if (metadata.fCameraModelRestriction.NotEmpty()) {
    printer.Process("CameraModelRestriction" + metadata.fCameraModelRestriction.Str());
  }
}

// A fact that is not known admits the style. A known one selects the flag that counts: for a
// monochrome picture fSupportsMonochrome must be set, and fSupportsColor is not looked at.
bool Admits(const zv_style_metadata& metadata, const zv_style_manager_setup& picture) {
  const auto admits = [](std::optional<bool> fact, bool ifSo, bool ifNot) { return !fact || (*fact ? ifSo : ifNot); };
  const dng_string& model = metadata.fCameraModelRestriction;
  return admits(picture.fMonochrome, metadata.fSupportsMonochrome, metadata.fSupportsColor) &&
         admits(picture.fHighDynamicRange, metadata.fSupportsHighDynamicRange, metadata.fSupportsNormalDynamicRange) &&
         admits(picture.fSceneReferred, metadata.fSupportsSceneReferred, metadata.fSupportsOutputReferred) &&
         (model.IsEmpty() || model.Matches(picture.fModelName));
}

bool IsLookCompatible(const zv_look_params& look, const zv_style_manager_setup& picture) {
  if (!Admits(look.fMetadata, picture)) return false;
  const dng_string& wanted = look.fAdjust.fCameraProfile.fName;
  if (wanted.IsEmpty()) return true;
  // A look that asks for a camera profile cannot be used on a monochrome picture.
  if (picture.IsMonochrome()) return false;

  const dng_string base = SplitCameraProfileName(wanted).fBase;
  // With no profiles to search, only a wish for the standard profile can fail, and only if the
  // picture is known not to be scene-referred.
  if (picture.fProfiles.empty()) return !base.Matches(kStandardProfileBase) || picture.fSceneReferred.value_or(true);
  // Only the base is compared, as a prefix, so any version of the wanted profile will do.
  return std::ranges::any_of(picture.fProfiles, [&](const auto& profile) { return profile.fName.StartsWith(base); });
}

// Looks for a profile in the picture that outranks this one. A higher version of the same base
// does, but an equal one does not, so a profile never supersedes itself that way. The standard
// profile outranks "Tvq" and the makeshift ones, and "Tvq" outranks the makeshift ones.
bool IsProfileSuperseded(const dng_string& name, const zv_style_manager_setup& picture) {
  const CameraProfileName own = SplitCameraProfileName(name);
  const bool isMatrix = own.fBase == "Matrix";
  const bool isMakeshift = isMatrix || own.fBase == "Beta" || name == kEmbeddedProfileName;
  return std::ranges::any_of(picture.fProfiles, [&](const dng_camera_profile_id& profile) {
    const auto [base, version] = SplitCameraProfileName(profile.fName);
    return (base == own.fBase && version > own.fVersion) ||
           (base == kStandardProfileBase && (isMakeshift || own.fBase == "Tvq")) || (base == "Tvq" && isMakeshift) ||
           (base == "Camera Standard" && isMatrix && picture.fModelName.Contains("Hasselblad"));
  });
}

bool IsProfileLookSuperseded(const dng_string& name) {
  const bool isBlackAndWhite = name.EndsWith(kBlackAndWhiteSuffix, /*caseSensitive=*/true);
  const auto split = [&](dng_string text) {
    // The suffix comes off before the version is split from the rest: "Soft B&W" has 8 characters
    // and is cut to the 4 of "Soft".
    if (isBlackAndWhite) text.Truncate(text.Length() - kBlackAndWhiteSuffix.size());
    return SplitCameraProfileName(text);
  };
  const CameraProfileName own = split(name);
  return std::ranges::any_of(GetPresetList()->ProfileLooks(), [&](const zv_style& look) {
    // Black-and-white looks are compared only with each other. This check also ensures that split
    // cuts the suffix only from names that end with it.
    if (isBlackAndWhite && !look.Name().EndsWith(kBlackAndWhiteSuffix, /*caseSensitive=*/true)) return false;
    const auto [base, version] = split(look.Name());
    return base == own.fBase && version > own.fVersion;
  });
}

}  // namespace

// Fills in every fact, so nothing is left open for a real picture. High dynamic range needs
// floating-point stage 3 data as well as a scene-referred picture.
zv_style_manager_setup::zv_style_manager_setup(const zv_negative& negative)
    : fModelName(negative.ModelName()),
      fMonochrome(negative.IsMonochrome()),
      fHighDynamicRange(negative.IsStage3Float() && negative.IsSceneReferred()),
      fSceneReferred(negative.IsSceneReferred()) {
  for (uint32_t index = 0; index < negative.ProfileCount(); ++index) {
    fProfiles.push_back(negative.ProfileByIndex(index).ProfileID());
  }
}

bool zv_style_manager_setup::HasOnlyEmbeddedProfile() const {
  return fProfiles.size() == 1 && fProfiles.front().fName.Matches(kEmbeddedProfileName);
}

// ComputeFingerprint reads the other members, so fFingerprint must stay the last one declared in
// the class: members are initialised in the order of declaration, not of this list.
zv_style::zv_style(StyleKind kind)
    : fKind(kind), fMonochrome(kind == StyleKind::kDefaultGrayscale), fFingerprint(ComputeFingerprint()) {}

zv_style::zv_style(const dng_camera_profile_id& profile, bool monochrome)
    : fKind(StyleKind::kProfile),
      fMonochrome(monochrome || IsMonochromeCameraProfileName(profile.fName)),
      fProfile(profile),
      fFingerprint(ComputeFingerprint()) {}

// The look is examined before it is moved from, because fMonochrome is declared before fLook.
zv_style::zv_style(zv_look_params look)
    : fKind(StyleKind::kLook),
      fMonochrome(RendersMonochrome(look)),
      fLook(std::make_shared<zv_look_params>(std::move(look))),
      fFingerprint(ComputeFingerprint()) {}

// The monochrome flag stays false for a preset, whatever look or settings it carries.
zv_style::zv_style(zv_preset_params preset)
    : fKind(StyleKind::kPreset),
      fPreset(std::make_shared<zv_preset_params>(std::move(preset))),
      fFingerprint(ComputeFingerprint()) {}

// Digests the kind and then whatever identifies a style of that kind. FavoriteKey builds on the
// result, so changing a word or the order here would leave marks in the user's favourites file
// without a match.
dng_fingerprint zv_style::ComputeFingerprint() const {
  // Indexed by StyleKind, so the order must follow the enum: kLook is 3 and gives "Look".
  constexpr const char* kWords[] = {"Profile", kDefaultColorName, kDefaultGrayscaleName, "Look", "Preset", "Invalid"};
  dng_md5_printer printer;
  printer.Process(kWords[static_cast<size_t>(fKind)]);

  if (IsProfile()) {
    printer.Process(fProfile.fName.View());
    printer.Process(fProfile.fFingerprint);
    // Keeps the black-and-white rendering of a colour profile apart from the profile itself.
    if (fMonochrome) printer.Process("Monochrome");
  } else if (!IsLook() && !IsPreset()) {
    return printer.Result();
  } else if (Metadata().fUUID.IsValid()) {
    // With a UUID, only the name counts besides it, so changed settings leave the fingerprint as
    // it was.
    printer.Process(Metadata().fUUID);
    printer.Process(Name().View());
  } else {
    AddMetadata(printer, Metadata());
    if (IsLook()) {
      // The amount is set to 1 in a copy, so that one look at different amounts keeps one
      // fingerprint. A preset adds nothing beyond its metadata.
      zv_look_params atFullAmount = *fLook;
      atFullAmount.fAmount = 1;
      printer.Process(atFullAmount.Fingerprint());
    }
  }
  return printer.Result();
}

bool zv_style::IsMonochromeRendering() const {
  return IsProfile() && fMonochrome && !IsMonochromeCameraProfileName(fProfile.fName);
}

const zv_preset_params& zv_style::Preset() const {
  // Allocated once and never freed, so the reference that is returned stays valid even while the
  // program shuts down.
  static const auto& none = *new zv_preset_params;
  return fPreset ? *fPreset : none;
}

const zv_look_params& zv_style::Look() const {
  static const auto& none = *new zv_look_params{.fAmount = kNoAmount};
  return fLook ? *fLook : none;
}

const zv_style_metadata& zv_style::Metadata() const { return fPreset ? fPreset->fMetadata : Look().fMetadata; }

const dng_string& zv_style::Name() const { return IsProfile() ? fProfile.fName : Metadata().fName.DefaultText(); }

const dng_local_string& zv_style::Group() const {
  static const auto& profiles = *new dng_local_string(kProfilesGroupName);
  return IsProfile() || IsDefault() ? profiles : Metadata().fGroup;
}

double zv_style::Amount() const {
  const double amount = fPreset ? fPreset->fAmount : Look().fAmount;
  // An amount of 0 is kept; a negative one stands for no amount and counts as 1.
  return amount >= 0 ? amount : 1;
}

bool zv_style::IsCompatible(const zv_style_manager_setup& picture) const {
  const bool hasNoChoice = picture.fProfiles.empty() || picture.HasOnlyEmbeddedProfile();
  switch (fKind) {
    // A valid profile is refused only by a monochrome picture. Whether the picture has that
    // profile is not checked here.
    case StyleKind::kProfile: return !fProfile.IsValid() || !picture.IsMonochrome();
    case StyleKind::kDefaultColor: return hasNoChoice && !picture.IsMonochrome();
    case StyleKind::kDefaultGrayscale: return hasNoChoice;
    case StyleKind::kLook: return IsLookCompatible(*fLook, picture);
    case StyleKind::kPreset:
      // The preset and the look inside it each have metadata of their own, and both must admit the
      // picture.
      return Admits(Metadata(), picture) && (!fPreset->fLook.IsApplied() || IsLookCompatible(fPreset->fLook, picture));
    case StyleKind::kInvalid: break;
  }
  // The invalid style is compatible with everything, so callers that need a real style must also
  // ask IsValid.
  return true;
}

bool zv_style::IsLegacy(const zv_style_manager_setup& picture) const {
  // A black-and-white rendering of a colour profile is legacy for every picture. Presets, default
  // renderings and looks of other groups never are.
  if (IsProfile()) return IsMonochromeRendering() || IsProfileSuperseded(Name(), picture);
  return IsProfileLook() && IsProfileLookSuperseded(Name());
}

zv_style MakeDefaultStyleForNegative(const zv_negative& negative, bool monochrome, bool useListDefault) {
  const zv_style_manager_setup picture(negative);
  zv_style plain = monochrome ? zv_style::DefaultGrayscale() : zv_style::DefaultColor();
  if (plain.IsCompatible(picture)) return plain;
  if (useListDefault) {
    const zv_style look = GetPresetList()->DefaultProfileLook(monochrome);
    // The list may return an invalid style, which would pass the test for compatibility.
    if (look.IsValid() && look.IsCompatible(picture)) return look;
  }
  return zv_style(negative.DefaultProfileID(), monochrome);
}

// A look goes before the profile, and a preset with neither gives the invalid style.
zv_style zv_preset_params::CarriedStyle() const {
  if (fLook.IsApplied()) return zv_style(fLook);
  if (!fAdjust.fCameraProfile.IsValid()) return {};
  return zv_style(fAdjust.fCameraProfile, fAdjust.IsOn(Switch::kConvertToGrayscale));
}
