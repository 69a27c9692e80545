/*
 * Reads a look or a preset from an XMP packet, and makes a look packet from an edit. Both public
 * readers fill an XMP object and hand it to ReadStyle, which refuses one without develop settings
 * and then picks ReadLook or ReadPreset. In the other direction, MakeLookFromSettings reduces an
 * edit to look parameters, and WriteLookPacket serialises them with the "PresetType" mark that
 * ReadStyle tests.
 */
#include "settings/styles/style_file.h"

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/platform/file_names.h"
#include "foundation/platform/file_system.h"
#include "negative/engine_negative.h"
#include "settings/params.h"
#include "settings/xmp/engine_xmp.h"
#include "settings/xmp/settings_xmp.h"

namespace {

constexpr char kNoSettings[] = "No adjust parameters in XMP";

void ReadNamedMetadata(const dng_xmp& xmp, zv_style_metadata& metadata, std::string_view defaultName) {
  ReadStyleMetadataFromXMP(xmp, metadata);
  if (metadata.fName.IsEmpty()) metadata.fName.Set(defaultName);
}

zv_style ReadLook(const dng_xmp& xmp, std::string_view defaultName) {
  zv_look_params look = {.fAmount = 1};
  ReadNamedMetadata(xmp, look.fMetadata, defaultName);
  ReadAdjustParamsFromXMP(xmp, look.fAdjust, {.fDefaults = DefaultsMode::kRendered, .fInferVersion = false});
  look.Complete();
  // Having develop settings was enough for ReadStyle, but they may still complete to a look that
  // is not applied; that fails with the same error.
  if (!look.IsApplied()) ThrowDngError(kErrorNoAdjustParameters, kNoSettings);
  return zv_style(std::move(look));
}

zv_style ReadPreset(const dng_xmp& xmp, std::string_view defaultName) {
  zv_preset_params preset;
  preset.fAmount = 1;
  ReadNamedMetadata(xmp, preset.fMetadata, defaultName);
  // One of the two tags is enough, so a preset that shifts only the tint is incremental too.
  preset.fIncrementalWhiteBalance =
      xmp.Exists(kNamespaceZVS, "IncrementalTemperature") || xmp.Exists(kNamespaceZVS, "IncrementalTint");
  ReadAdjustParamsFromXMP(xmp, preset.fAdjust, {.fInferVersion = false});
  ReadLookFromXMP(xmp, preset.fLook);
  preset.Complete();
  return zv_style(std::move(preset));
}

zv_style ReadStyle(const dng_xmp& xmp, std::string_view defaultName, StyleFileKind kind) {
  if (!XMPHasDevelopSettings(xmp)) ThrowDngError(kErrorNoAdjustParameters, kNoSettings);
  // A missing "PresetType" reads as an empty string and so gives a preset; kLook overrides
  // whatever the packet says.
  const bool isLook =
      kind == StyleFileKind::kLook || xmp.GetString(kNamespaceZVS, "PresetType").value_or(dng_string()).Matches("Look");
  return isLook ? ReadLook(xmp, defaultName) : ReadPreset(xmp, defaultName);
}

}  // namespace

zv_style ReadStyleFromPacket(std::span<const uint8_t> packet, std::string_view defaultName, StyleFileKind kind) {
  dng_host host;
  zv_xmp xmp(host.Allocator());
  xmp.Parse(host, packet);
  return ReadStyle(xmp, defaultName, kind);
}

zv_style ReadStyleFromFile(const zv_file& file, StyleFileKind kind) {
  constexpr uint32_t kLongestExtension = 4;
  zv_xmp xmp(DefaultAllocator());
  ReadXMPFromFile(file, xmp);
  return ReadStyle(xmp, ReplaceExtension(file.Name(), "", kLongestExtension), kind);
}

zv_look_params MakeLookFromSettings(const zv_params& params, const zv_negative& negative, std::string_view name) {
  // The flattening works on a copy, so the caller's edit keeps its look as a separate part.
  zv_params flat = params;
  flat.FlattenLook(negative);

  // A look's white balance counts from the white that each picture was shot with.
  const auto increments =
      flat.fAdjust.WhiteBalanceTempTint(negative.AsShotWhiteXYForProfile(flat.fAdjust.fCameraProfile));
  // Only what is copied below carries over; other settings of the edit stay at the look's
  // defaults.
  zv_look_params look = {.fAmount = 1};
  look.fMetadata.fName.Set(name);
  look.fAdjust.fValues = flat.fAdjust.fValues;
  look.fAdjust[Switch::kConvertToGrayscale] = flat.fAdjust[Switch::kConvertToGrayscale];
  look.fAdjust.fToneCurve2012 = flat.fAdjust.fToneCurve2012;
  look.fAdjust.fLookTable = flat.fAdjust.fLookTable;
  look.fAdjust.fRGBTable = flat.fAdjust.fRGBTable;
  if (increments) look.fAdjust.SetCustomTempTint(*increments);
  look.Complete();
  return look;
}

std::string WriteLookPacket(const zv_look_params& look) {
  zv_xmp xmp(DefaultAllocator());
  xmp.Set(kNamespaceZVS, "PresetType", "Look");
  WriteStyleMetadataToXMP(xmp, look.fMetadata);
  WriteAdjustParamsToXMP(xmp, look.fAdjust, kImageKindRendered, SettingsWriteMode::kLook);
  const auto packet = xmp.Serialize();
  // Copied by length, because the buffer belongs to the packet, which is released on return.
  return {packet->Buffer<char>(), packet->LogicalSize()};
}
