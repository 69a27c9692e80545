#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "foundation/math/setting_range.h"
#include "settings/adjust/enum_array.h"
#include "settings/adjust/process_version.h"

/// One integer adjustment, in slider units. The numbers are the ids of the engine's public interface.
enum class Setting : int32_t {
  kExposure,
  kShadows,
  kBrightness,
  kContrast,
  kSaturation,
  kSharpness,
  kLuminanceSmoothing,
  kColorNoiseReduction,
  kChromaticAberrationR,
  kChromaticAberrationB,
  kVignetteAmount,
  kVignetteMidpoint,
  kShadowTint,
  kRedHue,
  kRedSaturation,
  kGreenHue,
  kGreenSaturation,
  kBlueHue,
  kBlueSaturation,
  kFillLight,
  kVibrance,
  kHighlightRecovery,
  kClarity,
  kDefringe,
  kGrayMixerRed,
  kGrayMixerOrange,
  kGrayMixerYellow,
  kGrayMixerGreen,
  kGrayMixerAqua,
  kGrayMixerBlue,
  kGrayMixerPurple,
  kGrayMixerMagenta,
  kHueAdjustmentRed,
  kHueAdjustmentOrange,
  kHueAdjustmentYellow,
  kHueAdjustmentGreen,
  kHueAdjustmentAqua,
  kHueAdjustmentBlue,
  kHueAdjustmentPurple,
  kHueAdjustmentMagenta,
  kSaturationAdjustmentRed,
  kSaturationAdjustmentOrange,
  kSaturationAdjustmentYellow,
  kSaturationAdjustmentGreen,
  kSaturationAdjustmentAqua,
  kSaturationAdjustmentBlue,
  kSaturationAdjustmentPurple,
  kSaturationAdjustmentMagenta,
  kLuminanceAdjustmentRed,
  kLuminanceAdjustmentOrange,
  kLuminanceAdjustmentYellow,
  kLuminanceAdjustmentGreen,
  kLuminanceAdjustmentAqua,
  kLuminanceAdjustmentBlue,
  kLuminanceAdjustmentPurple,
  kLuminanceAdjustmentMagenta,
  kSplitToningShadowHue,
  kSplitToningShadowSaturation,
  kSplitToningHighlightHue,
  kSplitToningHighlightSaturation,
  kSplitToningBalance,
  kParametricShadows,
  kParametricDarks,
  kParametricLights,
  kParametricHighlights,
  kParametricShadowSplit,
  kParametricMidtoneSplit,
  kParametricHighlightSplit,
  kSharpenRadius,
  kSharpenDetail,
  kSharpenEdgeMasking,
  kPostCropVignetteAmount,
  kPostCropVignetteMidpoint,
  kPostCropVignetteFeather,
  kPostCropVignetteRoundness,
  kPostCropVignetteStyle,
  kPostCropVignetteHighlightContrast,
  kGrainAmount,
  kGrainSize,
  kGrainFrequency,
  kLuminanceNoiseReductionDetail,
  kColorNoiseReductionDetail,
  kLuminanceNoiseReductionContrast,
  kColorNoiseReductionSmoothness,
  kLensProfileEnable,
  kLensManualDistortionAmount,
  kPerspectiveVertical,
  kPerspectiveHorizontal,
  kPerspectiveRotate,
  kPerspectiveScale,
  kPerspectiveAspect,
  kPerspectiveTruline,
  kPerspectiveX,
  kPerspectiveY,
  kAutoLateralCA,
  kExposure2012,
  kContrast2012,
  kHighlights2012,
  kShadows2012,
  kWhites2012,
  kBlacks2012,
  kClarity2012,
  kDefringePurpleAmount,
  kDefringePurpleHueLo,
  kDefringePurpleHueHi,
  kDefringeGreenAmount,
  kDefringeGreenHueLo,
  kDefringeGreenHueHi,
  kDehaze,
  kToneMapStrength,
};

/// Four modes, then one switch for each group of settings that can be turned off as a whole.
enum class Switch : int32_t {
  kConvertToGrayscale,
  kAutoGrayscaleMix,
  kAutoTone,
  kOverrideLookVignette,
  kEnableToneCurve,
  kEnableSplitToning,
  kEnableGrayscaleMix,
  kEnableColorAdjustments,
  kEnableDetail,
  kEnableLensCorrections,
  kEnableTransform,
  kEnableEffects,
  kEnableCalibration,
  kEnableRetouch,
  kEnableRedEye,
  kEnableFrames,
  kEnablePaintBasedCorrections,
  kEnableGradientBasedCorrections,
  kEnableCircularGradientBasedCorrections,
};

enum class SwitchState : uint8_t { kOff, kOn, kUnspecified };

/// The units in which settings are selected for writing and copying.
enum class SettingGroup : uint8_t {
  kWhiteBalance,
  kExposure,
  kHighlightRecovery,
  kFillLight,
  kShadows,
  kBrightness,
  kContrast,
  kClarity,
  kDehaze,
  kVibrance,
  kSaturation,
  kExposure2012,
  kContrast2012,
  kHighlights2012,
  kShadows2012,
  kWhites2012,
  kBlacks2012,
  kClarity2012,
  kSharpening,
  kLuminanceNoise,
  kColorNoise,
  kFringes,  ///< Chromatic aberration and defringe.
  kLensVignette,
  kLensProfile,
  kPerspective,
  kPostCropVignette,
  kParametricCurve,
  kPointCurve,
  kCalibration,
  kProcessVersion,
  kGrayMixer,
  kHSL,
  kSplitToning,
  kRedEye,
  kFrames,
  kRetouch,
  kLocalCorrections,
  kGrain,
  kTreatment,  ///< Colour or black-and-white, and the camera profile.
  kBlur,
  kBlendLooks,
};

/// What a new record holds.
enum class DefaultsMode : int32_t {
  kUnset,     ///< Nothing is specified: the form of looks, presets and the sources of merging.
  kRaw,       ///< The defaults of a raw picture.
  kRendered,  ///< The defaults of a picture that is already rendered, such as a JPEG.
};

/// How a look's value enters the settings that the look is applied to.
enum class LookBlend : uint8_t {
  kNever,
  kTaken,    ///< Replaces the value.
  kBlended,  ///< Adds to it, approaching the limits softly.
  kShape,    ///< Replaces it unless the look holds the default.
};

inline constexpr size_t kSettingCount = 110;
inline constexpr size_t kSwitchCount = 19;
inline constexpr size_t kSettingGroupCount = static_cast<size_t>(SettingGroup::kBlendLooks) + 1;

/// Red, orange, yellow, green, aqua, blue, purple and magenta: each mixer is a run of this many settings.
inline constexpr size_t kHueBandCount = 8;

/// The value of a setting that is not specified or is still to be computed. Below every minimum.
inline constexpr int32_t kUnsetValue = -999999;

template <class T>
using zv_setting_array = zv_enum_array<Setting, T, kSettingCount>;

constexpr Setting operator+(Setting id, size_t offset) {
  return static_cast<Setting>(static_cast<size_t>(id) + offset);
}

/// For ids that come from outside the engine.
constexpr std::optional<Setting> SettingFromId(int32_t id) {
  if (id < 0 || static_cast<size_t>(id) >= kSettingCount) return std::nullopt;
  return static_cast<Setting>(id);
}

using zv_setting_run = zv_enum_run<Setting>;

inline constexpr zv_setting_run kAllSettings{Setting::kExposure, Setting::kToneMapStrength};
inline constexpr zv_setting_run kGrayMixerSettings{Setting::kGrayMixerRed, Setting::kGrayMixerMagenta};
inline constexpr zv_setting_run kColorMixerSettings{Setting::kHueAdjustmentRed, Setting::kLuminanceAdjustmentMagenta};
inline constexpr zv_setting_run kDefringeSettings{Setting::kDefringePurpleAmount, Setting::kDefringeGreenHueHi};
inline constexpr zv_setting_run kPostCropVignetteSettings{Setting::kPostCropVignetteAmount,
                                                          Setting::kPostCropVignetteHighlightContrast};

/// The four settings that keep an automatic flag of their own in stored settings.
inline constexpr zv_setting_run kLegacyAutoSettings{Setting::kExposure, Setting::kContrast};

inline constexpr zv_enum_run<Switch> kAllSwitches{Switch::kConvertToGrayscale,
                                                  Switch::kEnableCircularGradientBasedCorrections};
inline constexpr zv_enum_run<Switch> kGroupSwitches{Switch::kEnableToneCurve,
                                                    Switch::kEnableCircularGradientBasedCorrections};

/// The XMP keys. `AutoSettingName` is null for a setting that has no automatic form.
const char* SettingName(Setting id);
const char* AutoSettingName(Setting id);
const char* SwitchName(Switch id);

int32_t SettingDefault(Setting id, DefaultsMode mode);
int32_t SettingMinimum(Setting id);
int32_t SettingMaximum(Setting id);
bool IsSettingInRange(Setting id, int32_t value);

/// The value at which the setting does nothing.
int32_t SettingNeutralValue(Setting id);

/// The stored value is the shown value times this.
int32_t SettingScale(Setting id);

/// The switch that neutralises the setting when it is off.
std::optional<Switch> SettingSwitch(Setting id);

SettingGroup GroupOfSetting(Setting id);
LookBlend LookBlendKind(Setting id);

/// Whether the amount of a look or preset scales the setting.
bool IsAmountScalable(Setting id);

/// The limits that the editor and the render observe; floating-point pictures have the extended range.
constexpr int32_t Exposure2012Maximum(bool extended) { return extended ? 1000 : 500; }
constexpr int32_t Exposure2012Minimum(bool extended) { return -Exposure2012Maximum(extended); }

/// The limits and the neutral value, for the arithmetic of amounts.
zv_setting_range SettingRange(Setting id, bool extendedExposure);

/// Every setting applies while the version is unset.
bool IsSettingForProcessVersion(zv_process_version version, Setting id);

/// Whether automatic tone computes the setting.
bool IsAutoToneSetting(Setting id, zv_process_version version);

/// False for sharpening and noise settings under the oldest process version, whose statistics keep them as they are.
bool IsSettingUsed(Setting id, zv_process_version version);

constexpr bool IsGrayMixerSetting(Setting id) { return kGrayMixerSettings.Contains(id); }
constexpr bool IsColorMixerSetting(Setting id) { return kColorMixerSettings.Contains(id); }
constexpr bool IsModeSwitch(Switch id) { return !kGroupSwitches.Contains(id); }
