// The "Look" and "Preset" structures of a picture's settings, and the description at the top of a style's file.

#include "negative/engine_negative.h"
#include "settings/looks/metadata_fields.h"
#include "settings/params.h"
#include "settings/xmp/adjust_xmp.h"
#include "settings/xmp/params_reader.h"
#include "settings/xmp/params_writer.h"

namespace {

// The parameters of looks and presets are both read with these defaults, whatever kind of picture
// they are attached to.
constexpr zv_adjust_read_options kParameterOptions = {.fDefaults = DefaultsMode::kRendered};

// Negative amounts are within the limits because the callers use the sign: a look below zero is
// not written, and a "LookAmount" below zero is not taken over.
std::optional<double> ReadAmount(const zv_params_reader& reader, const char* key) {
  constexpr double kLargestAmount = 10;
  return reader.GetRealInRange(key, -kLargestAmount, kLargestAmount);
}

// A key that is absent leaves its member alone, so the caller decides what the defaults are. Both
// callers deal with the name before they get here.
void ReadMetadataFields(const zv_params_reader& reader, zv_style_metadata& metadata) {
  for (const auto& [key, member] : kLocalizedMetadataFields) {
    AssignIfPresent(metadata.*member, reader.GetLocalizedString(key));
  }
  for (const auto& [key, member] : kPlainMetadataFields) AssignIfPresent(metadata.*member, reader.GetString(key));
  for (const auto& [key, member] : kSupportsMetadataFields) AssignIfPresent(metadata.*member, reader.GetBoolean(key));
  AssignIfPresent(metadata.fUUID, reader.GetFingerprint("UUID"));
}

/// Nothing when there is no such structure; otherwise only a named one is described further.
std::optional<zv_style_metadata> ReadNestedMetadata(const zv_params_reader& reader) {
  std::optional<dng_local_string> name = reader.GetLocalizedString("Name");
  if (!name) return std::nullopt;
  zv_style_metadata metadata;
  if (name->IsEmpty()) return metadata;
  metadata.fName = std::move(*name);
  ReadMetadataFields(reader, metadata);
  return metadata;
}

void WriteName(zv_structured_writer& writer, const dng_local_string& name) {
  // A name without translations is stored as plain text instead of a list of languages.
  name.Translations().empty() ? writer.SetString("Name", name.DefaultText()) : writer.SetLocalizedString("Name", name);
}

/// Only what differs from a new description.
void WriteNestedMetadata(zv_structured_writer& writer, const zv_style_metadata& metadata) {
  // Empty fields are skipped, not removed. That relies on the callers having just opened the
  // structure with Replace.
  for (const auto& [key, member] : kLocalizedMetadataFields) {
    if ((metadata.*member).NotEmpty()) writer.SetLocalizedString(key, metadata.*member);
  }
  for (const auto& [key, member] : kPlainMetadataFields) {
    if ((metadata.*member).NotEmpty()) writer.SetString(key, metadata.*member);
  }
  if (metadata.fUUID.IsValid()) writer.SetString("UUID", metadata.fUUID.ToUtf8HexString());
  for (const auto& [key, member] : kSupportsMetadataFields) {
    // These flags are true in a new description, so only a false one has to be stored.
    if (!(metadata.*member)) writer.SetBoolean(key, false);
  }
}

}  // namespace

void ReadLookFromXMP(const dng_xmp& xmp, zv_look_params& look, const zv_settings_location& location) {
  const zv_params_reader reader = zv_params_reader(xmp, location).Struct("Look");
  std::optional<zv_style_metadata> metadata = ReadNestedMetadata(reader);
  // No structure leaves the caller's look as it was, while a structure with an empty name resets
  // it to a new look.
  if (!metadata) return;
  look = {};
  if (metadata->fName.IsEmpty()) return;

  look.fMetadata = std::move(*metadata);
  AssignIfPresent(look.fStubbed, reader.GetBoolean("Stubbed"));
  AssignIfPresent(look.fAmount, ReadAmount(reader, "Amount"));
  // A stubbed look is stored without its parameters, so there is nothing to read for it.
  if (!look.fStubbed) ReadAdjustParams(reader.Struct("Parameters"), look.fAdjust, kParameterOptions);
  // Comes last, after the description, the amount and the parameters have all been filled in.
  look.Complete();
}

void WriteLookToXMP(dng_xmp& xmp, const zv_look_params& look, const zv_settings_location& location) {
  // A negative amount leaves whatever "Look" the XMP already holds.
  if (look.fAmount < 0) return;
  const zv_params_writer top(xmp, location);
  zv_xmp_structured_writer writer = top.Replace("Look");
  // Written even for a look that is not applied, because the reader resets its look only when it
  // finds a "Name".
  WriteName(writer, look.fMetadata.fName);
  if (look.IsApplied()) {
    writer.SetReal("Amount", look.fAmount);
    WriteNestedMetadata(writer, look.fMetadata);
  }
  if (look.fStubbed) {
    writer.SetBoolean("Stubbed", true);
  } else if (look.IsApplied()) {
    // The kind is fixed to rendered, in step with the defaults that ReadLookFromXMP uses for the
    // same parameters.
    WriteAdjustParams(top.Struct("Look").Struct("Parameters"), look.fAdjust, kImageKindRendered,
                      SettingsWriteMode::kLook);
  }
}

void ReadPresetFromXMP(const dng_xmp& xmp, zv_params& params, const zv_settings_location& location) {
  const zv_params_reader reader = zv_params_reader(xmp, location).Struct("Preset");
  std::optional<zv_style_metadata> metadata = ReadNestedMetadata(reader);
  if (!metadata) return;
  zv_preset_params& preset = params.fPreset;
  preset.Reset();
  if (metadata->fName.IsEmpty()) return;

  preset.fMetadata = std::move(*metadata);
  AssignIfPresent(preset.fAmount, ReadAmount(reader, "Amount"));
  // An absent amount compares less than 0 and is skipped like a negative one. Otherwise the preset
  // gets a copy of the picture's look with its own amount: with a look at 1 and a stored 0.5, the
  // copy has 0.5 and the picture's look keeps 1. The look must therefore be read into params
  // before the preset.
  if (const std::optional<double> amount = ReadAmount(reader, "LookAmount"); amount >= 0) {
    preset.fLook = params.fLook;
    preset.fLook.fAmount = *amount;
  }
  ReadAdjustParams(reader.Struct("Parameters"), preset.fAdjust, kParameterOptions);
  preset.Complete();
}

void WritePresetToXMP(dng_xmp& xmp, const zv_preset_params& preset, uint32_t imageKind,
                      const zv_settings_location& location) {
  // Returns before Replace, so a preset that is not applied leaves an existing "Preset" structure
  // in place.
  if (!preset.IsApplied()) return;
  const zv_params_writer top(xmp, location);
  zv_xmp_structured_writer writer = top.Replace("Preset");
  WriteName(writer, preset.fMetadata.fName);
  writer.SetReal("Amount", preset.fAmount);
  WriteNestedMetadata(writer, preset.fMetadata);
  // Only the amount is stored here; the look itself is taken from params.fLook when the preset is
  // read.
  if (preset.fLook.fAmount >= 0) writer.SetReal("LookAmount", preset.fLook.fAmount);
  WriteAdjustParams(top.Struct("Preset").Struct("Parameters"), preset.fAdjust, imageKind, SettingsWriteMode::kPicture);
}

void ReadStyleMetadataFromXMP(const dng_xmp& xmp, zv_style_metadata& metadata, std::string_view ns) {
  // The location names only a namespace, so the fields are looked up at its top level and not
  // inside a structure.
  const zv_params_reader reader(xmp, {ns});
  AssignIfPresent(metadata.fName, reader.GetLocalizedString("Name"));
  // The plain "PresetName" is a fallback, used only when the localized name is missing or empty.
  if (metadata.fName.IsEmpty()) AssignIfPresent(metadata.fName, reader.GetString("PresetName"));
  ReadMetadataFields(reader, metadata);
}

void WriteStyleMetadataToXMP(dng_xmp& xmp, const zv_style_metadata& metadata, std::string_view ns) {
  const zv_params_writer writer(xmp, {ns});
  writer.SetLocalizedString("Name", metadata.fName);
  // Unlike in the nested form, empty texts and true flags are written too, so they replace values
  // already in the XMP. Only the UUID is left alone when it is not valid.
  for (const auto& [key, member] : kLocalizedMetadataFields) writer.SetLocalizedString(key, metadata.*member);
  for (const auto& [key, member] : kPlainMetadataFields) writer.SetString(key, metadata.*member);
  if (metadata.fUUID.IsValid()) writer.SetFingerprint("UUID", metadata.fUUID);
  for (const auto& [key, member] : kSupportsMetadataFields) writer.SetBoolean(key, metadata.*member);
}
