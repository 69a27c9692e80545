#pragma once

// Settings in an XMP packet. Reading overwrites only what the packet holds, and passes over what is damaged.

#include <cstdint>
#include <string_view>

#include "metadata/xmp/namespaces.h"
#include "settings/adjust/setting.h"

class dng_big_table_storage;
class dng_xmp;
class zv_negative;
struct zv_adjust_params;
struct zv_crop_params;
struct zv_look_params;
struct zv_params;
struct zv_preset_params;
struct zv_style_metadata;

/// Where settings and their tables are kept.
struct zv_settings_location {
  std::string_view fNamespace = kNamespaceZVS;
  dng_big_table_storage* fStorage = nullptr;  ///< Null for the engine's own.
};

struct zv_adjust_read_options {
  /// What a value becomes when a packet that names the version of its writer leaves it out.
  DefaultsMode fDefaults = DefaultsMode::kRaw;
  bool fInferVersion = true;  ///< Without a stored process version, the keys that are present tell it.
  bool fClampVersion = true;  ///< To one that the engine can render.
};

enum class SettingsWriteMode {
  kPicture,  ///< Also for presets.
  kLook,     ///< Only what a look can carry.
};

// What a packet holds.

bool XMPHasDevelopSettings(const dng_xmp& xmp, std::string_view ns = kNamespaceZVS);
bool XMPHasValidCrop(const dng_xmp& xmp, std::string_view ns = kNamespaceZVS);
/// Whether the settings are already in the pixels. Unless the packet says, they are for all but `applyByDefault`.
bool XMPSettingsAlreadyApplied(const dng_xmp& xmp, bool applyByDefault);
bool XMPHasUnappliedSettings(const dng_xmp& xmp, bool applyByDefault);

// Reading.

void ReadAdjustParamsFromXMP(const dng_xmp& xmp, zv_adjust_params& adjust, const zv_adjust_read_options& options,
                             const zv_settings_location& location = {});
void ReadCropFromXMP(const dng_xmp& xmp, zv_crop_params& crop, std::string_view ns = kNamespaceZVS);
void ReadLookFromXMP(const dng_xmp& xmp, zv_look_params& look, const zv_settings_location& location = {});
/// The look that came with the preset is the applied one, so that must have been read before.
void ReadPresetFromXMP(const dng_xmp& xmp, zv_params& params, const zv_settings_location& location = {});
/// The description at the top level of a look or preset file.
void ReadStyleMetadataFromXMP(const dng_xmp& xmp, zv_style_metadata& metadata, std::string_view ns = kNamespaceZVS);

// Writing. `imageKind` is what `zv_negative::ImageKindFlags` gives.

/// Replaces all settings of the packet, and marks them as not yet applied. Without `withSettings`, the crop alone.
void WriteSettingsToXMP(dng_xmp& xmp, const zv_params& params, uint32_t imageKind, bool withSettings = true,
                        dng_big_table_storage* storage = nullptr);

void WriteAdjustParamsToXMP(dng_xmp& xmp, const zv_adjust_params& adjust, uint32_t imageKind,
                            SettingsWriteMode mode = SettingsWriteMode::kPicture,
                            const zv_look_params* appliedLook = nullptr, dng_big_table_storage* storage = nullptr);
void WriteAdjustParamsAndLookToXMP(dng_xmp& xmp, const zv_adjust_params& adjust, const zv_look_params& look,
                                   uint32_t imageKind, dng_big_table_storage* storage = nullptr);
void WriteCropToXMP(dng_xmp& xmp, const zv_crop_params& crop);
/// These two write nothing for a negative amount.
void WriteLookToXMP(dng_xmp& xmp, const zv_look_params& look, const zv_settings_location& location = {});
void WritePresetToXMP(dng_xmp& xmp, const zv_preset_params& preset, uint32_t imageKind,
                      const zv_settings_location& location = {});
void WriteStyleMetadataToXMP(dng_xmp& xmp, const zv_style_metadata& metadata, std::string_view ns = kNamespaceZVS);

/// What the camera itself wants applied, in a namespace of its own.
void WriteCameraDefaultsToXMP(dng_xmp& xmp, const zv_negative& negative);

/// Applied settings also lose what only further editing would need: the preset, the tables, the saved and the default
/// settings.
void SetAlreadyAppliedInXMP(dng_xmp& xmp, bool applied);
void RemoveSettingsNamespaces(dng_xmp& xmp);
