/*
 * Moves whole groups of settings between a packet and the parameter structures, picking the
 * namespace and table storage and leaving the single keys to the readers and writers it creates. A
 * full write empties the settings namespaces, then stores adjustments, look and preset, then the
 * crop, and marks the result as not applied. The flags beside the settings sum up what was
 * written, and the queries and the crop reader rely on them, so they must be brought up to date
 * after the data.
 */
#include "settings/xmp/settings_xmp.h"

#include "negative/engine_negative.h"
#include "settings/params.h"
#include "settings/xmp/adjust_xmp.h"
#include "settings/xmp/geometry_xmp.h"
#include "settings/xmp/params_reader.h"
#include "settings/xmp/params_writer.h"

namespace {

// Looks at the packet itself for settings, so it must run after they are written. An applied look
// counts even if no setting is found.
void WriteHasSettings(dng_xmp& xmp, const zv_look_params* look) {
  xmp.SetBoolean(kNamespaceZVS, "HasSettings", XMPHasDevelopSettings(xmp) || (look && look->IsApplied()));
}

void RemoveEmbeddedTables(dng_xmp& xmp) {
  const auto removeTable = [&](std::string_view ns, std::string_view path) {
    // Matches anywhere in the path, so tables inside nested structures are removed too.
    if (path.find("Table_") != path.npos) xmp.Remove(ns, path);
    return true;
  };
  xmp.IteratePaths(removeTable, kNamespaceZVS);
}

}  // namespace

bool XMPHasDevelopSettings(const dng_xmp& xmp, std::string_view ns) {
  return xmp.HasNameSpace(ns) && HasDevelopSettings(zv_params_reader(xmp, {ns}));
}

bool XMPHasValidCrop(const dng_xmp& xmp, std::string_view ns) {
  zv_crop_params crop;
  // Reading the crop in the usual way means that a HasCrop of false is respected here as well.
  ReadCropFromXMP(xmp, crop, ns);
  return crop.IsValid();
}

bool XMPSettingsAlreadyApplied(const dng_xmp& xmp, bool applyByDefault) {
  return xmp.GetBoolean(kNamespaceZVS, "AlreadyApplied").value_or(!applyByDefault);
}

bool XMPHasUnappliedSettings(const dng_xmp& xmp, bool applyByDefault) {
  // With no flag stored and `applyByDefault` true, the first test passes, and any settings or a
  // valid crop make the answer true.
  return !XMPSettingsAlreadyApplied(xmp, applyByDefault) && (XMPHasDevelopSettings(xmp) || XMPHasValidCrop(xmp));
}

void ReadAdjustParamsFromXMP(const dng_xmp& xmp, zv_adjust_params& adjust, const zv_adjust_read_options& options,
                             const zv_settings_location& location) {
  if (xmp.HasNameSpace(location.fNamespace)) ReadAdjustParams(zv_params_reader(xmp, location), adjust, options);
}

void ReadCropFromXMP(const dng_xmp& xmp, zv_crop_params& crop, std::string_view ns) {
  const zv_params_reader reader(xmp, {ns});
  AssignIfPresent(crop, ReadCrop(reader));
  // True only if the flag is stored and false; a packet without it keeps the crop just read. It
  // has to come after the assignment in order to override it.
  if (reader.GetBoolean("HasCrop") == false) crop.Clear();
}

void WriteSettingsToXMP(dng_xmp& xmp, const zv_params& params, uint32_t imageKind, bool withSettings,
                        dng_big_table_storage* storage) {
  // The calls below set keys but do not clear all that they leave out, so old settings would
  // otherwise mix with the new.
  RemoveSettingsNamespaces(xmp);
  if (withSettings) {
    WriteAdjustParamsAndLookToXMP(xmp, params.fAdjust, params.fLook, imageKind, storage);
    WritePresetToXMP(xmp, params.fPreset, imageKind, {.fStorage = storage});
  } else {
    WriteHasSettings(xmp, nullptr);
  }
  WriteCropToXMP(xmp, params.fCrop);
  // This flag lies in the namespace emptied above, so it can only be set afterwards.
  SetAlreadyAppliedInXMP(xmp, false);
}

void WriteAdjustParamsToXMP(dng_xmp& xmp, const zv_adjust_params& adjust, uint32_t imageKind, SettingsWriteMode mode,
                            const zv_look_params* appliedLook, dng_big_table_storage* storage) {
  WriteAdjustParams(zv_params_writer(xmp, {.fStorage = storage}), adjust, imageKind, mode, appliedLook);
  WriteHasSettings(xmp, appliedLook);
}

void WriteAdjustParamsAndLookToXMP(dng_xmp& xmp, const zv_adjust_params& adjust, const zv_look_params& look,
                                   uint32_t imageKind, dng_big_table_storage* storage) {
  const zv_settings_location location = {.fStorage = storage};
  WriteAdjustParams(zv_params_writer(xmp, location), adjust, imageKind, SettingsWriteMode::kPicture, &look);
  WriteLookToXMP(xmp, look, location);
  WriteHasSettings(xmp, &look);
}

void WriteCropToXMP(dng_xmp& xmp, const zv_crop_params& crop) {
  const zv_params_writer writer(xmp);
  WriteCrop(crop, writer);
  // Written even when there is no valid crop, because ReadCropFromXMP clears the caller's crop on
  // an explicit false but not on a missing flag.
  writer.SetBoolean("HasCrop", crop.IsValid());
}

void WriteCameraDefaultsToXMP(dng_xmp& xmp, const zv_negative& negative) {
  // Done before the check for defaults, so a negative that has none also loses those of an earlier
  // write.
  xmp.RemoveProperties(kNamespaceZVD);
  const zv_params* defaults = negative.CameraDefaultParams();
  if (!defaults) return;
  const zv_settings_location location = {kNamespaceZVD};
  WriteAdjustParams(zv_params_writer(xmp, location), defaults->fAdjust, negative.ImageKindFlags(),
                    SettingsWriteMode::kPicture, &defaults->fLook);
  WriteLookToXMP(xmp, defaults->fLook, location);
}

void SetAlreadyAppliedInXMP(dng_xmp& xmp, bool applied) {
  // Only the change to applied removes anything. A later call with false resets the flag but does
  // not bring back what was removed.
  if (applied) {
    xmp.RemoveProperties(kNamespaceZVSS);
    xmp.RemoveProperties(kNamespaceZVD);
    xmp.Remove(kNamespaceZVS, "Preset");
    RemoveEmbeddedTables(xmp);
  }
  xmp.SetBoolean(kNamespaceZVS, "AlreadyApplied", applied);
}

void RemoveSettingsNamespaces(dng_xmp& xmp) {
  // Leaves the camera defaults in kNamespaceZVD alone, so they survive WriteSettingsToXMP.
  xmp.RemoveProperties(kNamespaceZVS);
  xmp.RemoveProperties(kNamespaceZVX);
}
