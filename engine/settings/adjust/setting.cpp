/*
 * Holds the fixed facts about each setting and switch: keys, limits, defaults, groups and the
 * process versions they belong to. Nearly everything is a lookup by enumeration value in one
 * constant table, through Row, which answers with a harmless substitute for an id outside it.
 * Merging, selection and the hue mixers take their limits and groups from here, so a changed row
 * alters their behaviour too. Nothing here changes at run time.
 */
#include "settings/adjust/setting.h"

#include <iterator>

namespace {

// Separate bits, so that one row can combine several: Exposure2012 is kFrom2012, kScales and
// kAutomatic together. A row with 0 applies under every process version, does not scale and is not
// computed by automatic tone.
enum Trait : uint8_t {
  // Often paired with a successor that has kFrom2012, as Clarity is with Clarity2012, so that only
  // one of the two applies under a given version.
  kTo2010 = 1 << 0,     ///< Applies up to process version 5.7 only.
  kFrom2012 = 1 << 1,   ///< Applies after process version 5.7 only.
  kRetired = 1 << 2,    ///< Applies under no process version.
  // Split toning shows the difference: its saturations scale, while its hues do not, since half of
  // a hue would be another colour.
  kScales = 1 << 3,     ///< Follows the amount of a look or preset.
  // Says nothing about versions by itself: IsAutoToneSetting accepts Exposure even for k2012, and
  // IsSettingForProcessVersion is what rules it out there.
  kAutomatic = 1 << 4,  ///< Computed by automatic tone.
  // Carried by Saturation and Vibrance, which apply under all versions but are computed only under
  // the later ones.
  kAutoColor = 1 << 5,  ///< Computed by automatic tone after process version 5.7.
};

// One line of the catalogue. Minimum, neutral, maximum and raw default share the integer units in
// which settings are stored, and the neutral and raw default must lie within the limits.
struct SettingRow {
  const char* fName;
  int32_t fMinimum;
  // Not zero in every row: a midpoint such as VignetteMidpoint rests at 50 and PerspectiveScale at
  // 100, so code that resets a setting must ask for this value.
  int32_t fNeutral;  ///< Also the default for rendered pictures.
  int32_t fMaximum;
  // Differs from the neutral in five rows: Shadows 5, Brightness 50, Contrast 25, Sharpness 40 and
  // ColorNoiseReduction 25.
  int32_t fRawDefault;
  // Only handed out through SettingScale; the limits returned by the functions below are not
  // divided by it.
  int32_t fScale;
  // Empty where no switch governs the setting, as with the basic tone sliders.
  std::optional<Switch> fSwitch;
  // A setting belongs to exactly one group, which decides whether zv_params_selection copies it.
  SettingGroup fGroup;
  LookBlend fLookBlend;
  // The six traits fit in these eight bits; more than two further ones would need a wider type.
  uint8_t fTraits;
};

using enum Switch;
using enum SettingGroup;
using enum LookBlend;

// Indexed by the value of Setting, so rows must stand in the order of that enumeration. The eight
// rows of each mixer must also stay together, from red to magenta, because the hue band code
// reaches them as `first + band`. ApplyBandWeights clamps all eight to the limits of the first, so
// they must share their limits as well.
constexpr SettingRow kCatalog[] = {
    // key, minimum, neutral, maximum, raw default, scale, switch, group, look, traits
    {"Exposure", -400, 0, 400, 0, 100, {}, kExposure, kNever, kTo2010 | kScales | kAutomatic},
    {"Shadows", 0, 0, 100, 5, 1, {}, kShadows, kNever, kTo2010 | kScales | kAutomatic},
    {"Brightness", -150, 0, 150, 50, 1, {}, kBrightness, kNever, kTo2010 | kScales | kAutomatic},
    {"Contrast", -50, 0, 100, 25, 1, {}, kContrast, kNever, kTo2010 | kScales | kAutomatic},
    {"Saturation", -100, 0, 100, 0, 1, {}, kSaturation, kBlended, kScales | kAutoColor},
    {"Sharpness", 0, 0, 150, 40, 1, kEnableDetail, kSharpening, kNever, kScales},
    {"LuminanceSmoothing", 0, 0, 100, 0, 1, kEnableDetail, kLuminanceNoise, kNever, kScales},
    {"ColorNoiseReduction", 0, 0, 100, 25, 1, kEnableDetail, kColorNoise, kNever, kScales},
    {"ChromaticAberrationR", -100, 0, 100, 0, 1, kEnableLensCorrections, kFringes, kNever, 0},
    {"ChromaticAberrationB", -100, 0, 100, 0, 1, kEnableLensCorrections, kFringes, kNever, 0},
    {"VignetteAmount", -100, 0, 100, 0, 1, kEnableLensCorrections, kLensVignette, kNever, 0},
    {"VignetteMidpoint", 0, 50, 100, 50, 1, kEnableLensCorrections, kLensVignette, kNever, 0},
    {"ShadowTint", -100, 0, 100, 0, 1, kEnableCalibration, kCalibration, kNever, 0},
    {"RedHue", -100, 0, 100, 0, 1, kEnableCalibration, kCalibration, kNever, 0},
    {"RedSaturation", -100, 0, 100, 0, 1, kEnableCalibration, kCalibration, kNever, 0},
    {"GreenHue", -100, 0, 100, 0, 1, kEnableCalibration, kCalibration, kNever, 0},
    {"GreenSaturation", -100, 0, 100, 0, 1, kEnableCalibration, kCalibration, kNever, 0},
    {"BlueHue", -100, 0, 100, 0, 1, kEnableCalibration, kCalibration, kNever, 0},
    {"BlueSaturation", -100, 0, 100, 0, 1, kEnableCalibration, kCalibration, kNever, 0},
    {"FillLight", 0, 0, 100, 0, 1, {}, kFillLight, kNever, kTo2010 | kScales | kAutomatic},
    {"Vibrance", -100, 0, 100, 0, 1, {}, kVibrance, kBlended, kScales | kAutoColor},
    {"HighlightRecovery", 0, 0, 100, 0, 1, {}, kHighlightRecovery, kNever, kTo2010 | kScales | kAutomatic},
    {"Clarity", -100, 0, 100, 0, 1, {}, kClarity, kNever, kTo2010 | kScales},
    {"Defringe", 0, 0, 2, 0, 1, kEnableLensCorrections, kFringes, kNever, kRetired},
    {"GrayMixerRed", -100, 0, 100, 0, 1, kEnableGrayscaleMix, kGrayMixer, kTaken, kScales},
    {"GrayMixerOrange", -100, 0, 100, 0, 1, kEnableGrayscaleMix, kGrayMixer, kTaken, kScales},
    {"GrayMixerYellow", -100, 0, 100, 0, 1, kEnableGrayscaleMix, kGrayMixer, kTaken, kScales},
    {"GrayMixerGreen", -100, 0, 100, 0, 1, kEnableGrayscaleMix, kGrayMixer, kTaken, kScales},
    {"GrayMixerAqua", -100, 0, 100, 0, 1, kEnableGrayscaleMix, kGrayMixer, kTaken, kScales},
    {"GrayMixerBlue", -100, 0, 100, 0, 1, kEnableGrayscaleMix, kGrayMixer, kTaken, kScales},
    {"GrayMixerPurple", -100, 0, 100, 0, 1, kEnableGrayscaleMix, kGrayMixer, kTaken, kScales},
    {"GrayMixerMagenta", -100, 0, 100, 0, 1, kEnableGrayscaleMix, kGrayMixer, kTaken, kScales},
    {"HueAdjustmentRed", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"HueAdjustmentOrange", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"HueAdjustmentYellow", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"HueAdjustmentGreen", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"HueAdjustmentAqua", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"HueAdjustmentBlue", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"HueAdjustmentPurple", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"HueAdjustmentMagenta", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"SaturationAdjustmentRed", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"SaturationAdjustmentOrange", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"SaturationAdjustmentYellow", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"SaturationAdjustmentGreen", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"SaturationAdjustmentAqua", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"SaturationAdjustmentBlue", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"SaturationAdjustmentPurple", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"SaturationAdjustmentMagenta", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"LuminanceAdjustmentRed", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"LuminanceAdjustmentOrange", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"LuminanceAdjustmentYellow", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"LuminanceAdjustmentGreen", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"LuminanceAdjustmentAqua", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"LuminanceAdjustmentBlue", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"LuminanceAdjustmentPurple", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"LuminanceAdjustmentMagenta", -100, 0, 100, 0, 1, kEnableColorAdjustments, kHSL, kBlended, kScales},
    {"SplitToningShadowHue", 0, 0, 360, 0, 1, kEnableSplitToning, kSplitToning, kBlended, 0},
    {"SplitToningShadowSaturation", 0, 0, 100, 0, 1, kEnableSplitToning, kSplitToning, kBlended, kScales},
    {"SplitToningHighlightHue", 0, 0, 360, 0, 1, kEnableSplitToning, kSplitToning, kBlended, 0},
    {"SplitToningHighlightSaturation", 0, 0, 100, 0, 1, kEnableSplitToning, kSplitToning, kBlended, kScales},
    {"SplitToningBalance", -100, 0, 100, 0, 1, kEnableSplitToning, kSplitToning, kBlended, 0},
    {"ParametricShadows", -100, 0, 100, 0, 1, kEnableToneCurve, kParametricCurve, kBlended, kScales},
    {"ParametricDarks", -100, 0, 100, 0, 1, kEnableToneCurve, kParametricCurve, kBlended, kScales},
    {"ParametricLights", -100, 0, 100, 0, 1, kEnableToneCurve, kParametricCurve, kBlended, kScales},
    {"ParametricHighlights", -100, 0, 100, 0, 1, kEnableToneCurve, kParametricCurve, kBlended, kScales},
    {"ParametricShadowSplit", 10, 25, 70, 25, 1, kEnableToneCurve, kParametricCurve, kBlended, 0},
    {"ParametricMidtoneSplit", 20, 50, 80, 50, 1, kEnableToneCurve, kParametricCurve, kBlended, 0},
    {"ParametricHighlightSplit", 30, 75, 90, 75, 1, kEnableToneCurve, kParametricCurve, kBlended, 0},
    {"SharpenRadius", 5, 10, 30, 10, 10, kEnableDetail, kSharpening, kNever, 0},
    {"SharpenDetail", 0, 25, 100, 25, 1, kEnableDetail, kSharpening, kNever, 0},
    {"SharpenEdgeMasking", 0, 0, 100, 0, 1, kEnableDetail, kSharpening, kNever, 0},
    {"PostCropVignetteAmount", -100, 0, 100, 0, 1, kEnableEffects, kPostCropVignette, kBlended, 0},
    {"PostCropVignetteMidpoint", 0, 50, 100, 50, 1, kEnableEffects, kPostCropVignette, kBlended, 0},
    {"PostCropVignetteFeather", 0, 50, 100, 50, 1, kEnableEffects, kPostCropVignette, kShape, 0},
    {"PostCropVignetteRoundness", -100, 0, 100, 0, 1, kEnableEffects, kPostCropVignette, kShape, 0},
    {"PostCropVignetteStyle", 1, 1, 3, 1, 1, kEnableEffects, kPostCropVignette, kShape, 0},
    {"PostCropVignetteHighlightContrast", 0, 0, 100, 0, 1, kEnableEffects, kPostCropVignette, kShape, 0},
    {"GrainAmount", 0, 0, 100, 0, 1, kEnableEffects, kGrain, kBlended, kScales},
    {"GrainSize", 0, 25, 100, 25, 1, kEnableEffects, kGrain, kBlended, 0},
    {"GrainFrequency", 0, 50, 100, 50, 1, kEnableEffects, kGrain, kBlended, 0},
    {"LuminanceNoiseReductionDetail", 0, 50, 100, 50, 1, kEnableDetail, kLuminanceNoise, kNever, 0},
    {"ColorNoiseReductionDetail", 0, 50, 100, 50, 1, kEnableDetail, kColorNoise, kNever, 0},
    {"LuminanceNoiseReductionContrast", 0, 0, 100, 0, 1, kEnableDetail, kLuminanceNoise, kNever, 0},
    {"ColorNoiseReductionSmoothness", 0, 50, 100, 50, 1, kEnableDetail, kColorNoise, kNever, 0},
    {"LensProfileEnable", 0, 0, 1, 0, 1, kEnableLensCorrections, kLensProfile, kNever, 0},
    {"LensManualDistortionAmount", -100, 0, 100, 0, 1, kEnableLensCorrections, kLensProfile, kNever, 0},
    {"PerspectiveVertical", -100, 0, 100, 0, 1, kEnableTransform, kPerspective, kNever, 0},
    {"PerspectiveHorizontal", -100, 0, 100, 0, 1, kEnableTransform, kPerspective, kNever, 0},
    {"PerspectiveRotate", -100, 0, 100, 0, 10, kEnableTransform, kPerspective, kNever, 0},
    {"PerspectiveScale", 50, 100, 150, 100, 1, kEnableTransform, kPerspective, kNever, 0},
    {"PerspectiveAspect", -100, 0, 100, 0, 1, kEnableTransform, kPerspective, kNever, 0},
    {"PerspectiveTruline", 0, 0, 6, 0, 1, kEnableTransform, kPerspective, kNever, 0},
    {"PerspectiveX", -10000, 0, 10000, 0, 100, kEnableTransform, kPerspective, kNever, 0},
    {"PerspectiveY", -10000, 0, 10000, 0, 100, kEnableTransform, kPerspective, kNever, 0},
    {"AutoLateralCA", 0, 0, 1, 0, 1, kEnableLensCorrections, kFringes, kNever, 0},
    {"Exposure2012", -1000, 0, 1000, 0, 100, {}, kExposure2012, kBlended, kFrom2012 | kScales | kAutomatic},
    {"Contrast2012", -100, 0, 100, 0, 1, {}, kContrast2012, kBlended, kFrom2012 | kScales | kAutomatic},
    {"Highlights2012", -100, 0, 100, 0, 1, {}, kHighlights2012, kBlended, kFrom2012 | kScales | kAutomatic},
    {"Shadows2012", -100, 0, 100, 0, 1, {}, kShadows2012, kBlended, kFrom2012 | kScales | kAutomatic},
    {"Whites2012", -100, 0, 100, 0, 1, {}, kWhites2012, kBlended, kFrom2012 | kScales | kAutomatic},
    {"Blacks2012", -100, 0, 100, 0, 1, {}, kBlacks2012, kBlended, kFrom2012 | kScales | kAutomatic},
    {"Clarity2012", -100, 0, 100, 0, 1, {}, kClarity2012, kBlended, kFrom2012 | kScales},
    {"DefringePurpleAmount", 0, 0, 20, 0, 1, kEnableLensCorrections, kFringes, kNever, 0},
    {"DefringePurpleHueLo", 0, 30, 90, 30, 1, kEnableLensCorrections, kFringes, kNever, 0},
    {"DefringePurpleHueHi", 10, 70, 100, 70, 1, kEnableLensCorrections, kFringes, kNever, 0},
    {"DefringeGreenAmount", 0, 0, 20, 0, 1, kEnableLensCorrections, kFringes, kNever, 0},
    {"DefringeGreenHueLo", 0, 40, 90, 40, 1, kEnableLensCorrections, kFringes, kNever, 0},
    {"DefringeGreenHueHi", 10, 60, 100, 60, 1, kEnableLensCorrections, kFringes, kNever, 0},
    {"Dehaze", -100, 0, 100, 0, 1, {}, kDehaze, kBlended, kFrom2012 | kScales},
    {"ToneMapStrength", 0, 0, 2, 0, 1, {}, kClarity2012, kTaken, kFrom2012},
};
// Catches a row added or dropped on one side only, but not two rows in the wrong order, which
// would silently swap their limits and keys.
static_assert(std::size(kCatalog) == kSettingCount);

// In the order of Switch, whose values index this array directly.
constexpr const char* kSwitchNames[] = {
    "ConvertToGrayscale",
    "AutoGrayscaleMix",
    "AutoTone",
    "OverrideLookVignette",
    "EnableToneCurve",
    "EnableSplitToning",
    "EnableGrayscaleMix",
    "EnableColorAdjustments",
    "EnableDetail",
    "EnableLensCorrections",
    "EnableTransform",
    "EnableEffects",
    "EnableCalibration",
    "EnableRetouch",
    "EnableRedEye",
    "EnableFrames",
    "EnablePaintBasedCorrections",
    "EnableGradientBasedCorrections",
    "EnableCircularGradientBasedCorrections",
};
// Checks the number of names, not their order.
static_assert(std::size(kSwitchNames) == kSwitchCount);

/// What an id without a row answers: no key, the usual limits of a slider, and no switch over it.
constexpr SettingRow kNoSetting = {nullptr, -100, 0, 100, 0, 1, {}, kWhiteBalance, kNever, 0};

const SettingRow& Row(Setting id) {
  const auto index = static_cast<size_t>(id);
  // A negative id turns into a huge index in the cast above, so this one comparison covers both
  // ends.
  return index < std::size(kCatalog) ? kCatalog[index] : kNoSetting;
}
// An id without a row has no traits, so the answer for it is false.
bool Has(Setting id, Trait trait) { return (Row(id).fTraits & trait) != 0; }

}  // namespace

// Null for an id without a row, so callers that walk unchecked ids must test the result.
const char* SettingName(Setting id) { return Row(id).fName; }

const char* AutoSettingName(Setting id) {
  switch (id) {
    case Setting::kExposure: return "AutoExposure";
    case Setting::kShadows: return "AutoShadows";
    case Setting::kBrightness: return "AutoBrightness";
    case Setting::kContrast: return "AutoContrast";
    case Setting::kSaturation: return "AutoSaturation";
    case Setting::kVibrance: return "AutoVibrance";
    case Setting::kExposure2012: return "AutoExposure2012";
    case Setting::kContrast2012: return "AutoContrast2012";
    case Setting::kHighlights2012: return "AutoHighlights2012";
    case Setting::kShadows2012: return "AutoShadows2012";
    case Setting::kWhites2012: return "AutoWhites2012";
    case Setting::kBlacks2012: return "AutoBlacks2012";
    // Null does not mean that automatic tone leaves the setting alone: FillLight and
    // HighlightRecovery are computed by it and still have no key of this kind. Use
    // IsAutoToneSetting for that question.
    default: return nullptr;
  }
}

// Unlike Row, this has no bounds check, so the id must be a real switch.
const char* SwitchName(Switch id) { return kSwitchNames[static_cast<size_t>(id)]; }

int32_t SettingDefault(Setting id, DefaultsMode mode) {
  // Comes before the lookup, so this mode gives the same answer for every id.
  if (mode == DefaultsMode::kUnset) return kUnsetValue;
  // Contrast, for example, starts at 25 for raw pictures and at 0 for others.
  return mode == DefaultsMode::kRaw ? Row(id).fRawDefault : Row(id).fNeutral;
}

int32_t SettingMinimum(Setting id) { return Row(id).fMinimum; }
int32_t SettingMaximum(Setting id) { return Row(id).fMaximum; }
// Both limits are allowed. Zero is not valid everywhere: PostCropVignetteStyle starts at 1, so
// MergeValues skips a 0 there unless it is still to be computed.
bool IsSettingInRange(Setting id, int32_t value) { return value >= Row(id).fMinimum && value <= Row(id).fMaximum; }
int32_t SettingNeutralValue(Setting id) { return Row(id).fNeutral; }
int32_t SettingScale(Setting id) { return Row(id).fScale; }
// Empty both for settings without a switch and for ids without a row.
std::optional<Switch> SettingSwitch(Setting id) { return Row(id).fSwitch; }
// An id without a row reports kWhiteBalance, so it would be selected along with that group.
SettingGroup GroupOfSetting(Setting id) { return Row(id).fGroup; }
LookBlend LookBlendKind(Setting id) { return Row(id).fLookBlend; }
bool IsAmountScalable(Setting id) { return Has(id, kScales); }

zv_setting_range SettingRange(Setting id, bool extendedExposure) {
  const auto range = [id](double minimum, double maximum) {
    return zv_setting_range{minimum, static_cast<double>(Row(id).fNeutral), maximum};
  };
  // Exposure2012 is the exception whose limits depend on the caller's flag instead of its row.
  // IsSettingInRange does not know the flag and goes by the row, so the two can disagree on what
  // is allowed.
  if (id != Setting::kExposure2012) return range(Row(id).fMinimum, Row(id).fMaximum);
  return range(Exposure2012Minimum(extendedExposure), Exposure2012Maximum(extendedExposure));
}

bool IsSettingForProcessVersion(zv_process_version version, Setting id) {
  // Without a version nothing is ruled out, not even a retired setting such as Defringe.
  if (version == zv_process_version::kUnset) return true;
  // Looks for the trait that excludes the setting. Under k2017 that is kTo2010, so Clarity fails
  // and Clarity2012 passes; under k2010 it is the reverse. Sharpness has neither trait and passes
  // under both.
  return !Has(id, kRetired) && !Has(id, IsProcessVersion2012OrLater(version) ? kTo2010 : kFrom2012);
}

bool IsAutoToneSetting(Setting id, zv_process_version version) {
  // Vibrance is therefore included for k2012 but not for k2010, nor for an unset version, which
  // does not count as 2012 or later.
  return Has(id, kAutomatic) || (Has(id, kAutoColor) && IsProcessVersion2012OrLater(version));
}

bool IsSettingUsed(Setting id, zv_process_version version) {
  // The detail settings count as used only from version 5.7 on, and an unset version is treated as
  // older. A setting without a switch compares unequal to kEnableDetail and so is used under every
  // version. This is a separate question from IsSettingForProcessVersion, which accepts Sharpness
  // for k2003 while this function does not.
  return SettingSwitch(id) != kEnableDetail || !IsBeforeProcessVersion57(version);
}
