/*
 * Keeps a summary of each style file as text keys, so that looks and presets can be listed without
 * opening their files. ReadKeys writes the keys and ReadStyleSummary turns them back into a style
 * without adjustments, so the Put and Get helpers must agree on names and formats. LoadItem
 * supplies the whole style, and uses one that ReadKeys has just parsed if it was kept.
 */
#include "settings/lists/style_index.h"

#include <array>

#include "foundation/core/errors.h"
#include "foundation/host/config.h"
#include "foundation/text/numbers.h"
#include "settings/lists/data_folders.h"
#include "settings/looks/metadata_fields.h"
#include "settings/styles/style_file.h"

namespace {

using Keys = zv_file_system_db_cache_base::Keys;

// PutMetadata and GetMetadata both loop over this table and the next, so a field added here is
// written and read alike.
constexpr zv_metadata_field<dng_local_string> kIndexedLocalizedFields[] = {
    {"PresetName", &zv_style_metadata::fName},
    {"ShortName", &zv_style_metadata::fShortName},
    {"SortName", &zv_style_metadata::fSortName},
    {"Group", &zv_style_metadata::fGroup},
};

constexpr zv_metadata_field<dng_string> kIndexedPlainFields[] = {
    {"Cluster", &zv_style_metadata::fCluster},
    {"CameraModelRestriction", &zv_style_metadata::fCameraModelRestriction},
};

/// Translations follow their text as numbered keys: a language, then its text.
dng_string NumberedKey(const char* key, uint32_t number) { return dng_string(key + ("_" + FormatInteger(number))); }

void Put(Keys& keys, const dng_string& key, std::string_view text) {
  // Empty text leaves no key, and Get returns empty text for a missing key, so the two cases read
  // back the same.
  if (!text.empty()) keys[key] = dng_string(text);
}

void Put(Keys& keys, const dng_string& key, const dng_fingerprint& digest) {
  if (digest.IsValid()) Put(keys, key, digest.ToUtf8HexString());
}

dng_string Get(const Keys& keys, const dng_string& key) {
  const auto found = keys.find(key);
  return found != keys.end() ? found->second : dng_string();
}

void PutMetadata(Keys& keys, const zv_style_metadata& metadata) {
  for (const auto& [key, member] : kIndexedLocalizedFields) {
    Put(keys, key, (metadata.*member).DefaultText());
    for (uint32_t number = 0; const auto& [language, text] : (metadata.*member).Translations()) {
      // The first translation of "PresetName" takes PresetName_0 for the language and PresetName_1
      // for the text, the second takes _2 and _3. These bypass Put, because leaving out an empty
      // text would open a gap in the numbers, where GetMetadata stops.
      keys[NumberedKey(key, number++)] = language;
      keys[NumberedKey(key, number++)] = text;
    }
  }
  for (const auto& [key, member] : kIndexedPlainFields) Put(keys, key, metadata.*member);
  Put(keys, "UUID", metadata.fUUID);

  std::string flags;
  for (const auto& field : kSupportsMetadataFields) flags += metadata.*field.fMember ? " 1" : " 0";
  // Each flag brings a leading space, and the first is cut off: on, off, on is stored as "1 0 1".
  Put(keys, "Supports", std::string_view(flags).substr(1));
}

/// All of them, or none.
void GetSupportsFlags(std::string_view text, zv_style_metadata& metadata) {
  // Filled completely before any member is touched, so a text with too few numbers leaves the
  // defaults in place.
  std::array<bool, std::size(kSupportsMetadataFields)> flags;
  for (bool& flag : flags) {
    const std::optional<uint32_t> number = ScanNumber<uint32_t>(text);
    if (!number) return;
    flag = *number != 0;
  }
  for (size_t i = 0; i < flags.size(); ++i) metadata.*kSupportsMetadataFields[i].fMember = flags[i];
}

zv_style_metadata GetMetadata(const Keys& keys, bool isPreset) {
  zv_style_metadata metadata;
  for (const auto& [key, member] : kIndexedLocalizedFields) {
    (metadata.*member).Set(Get(keys, key));
    // Tests for the text's key, the second of each pair, so a language without a text ends the
    // loop.
    for (uint32_t number = 0; keys.contains(NumberedKey(key, number + 1)); number += 2) {
      (metadata.*member).AddTranslation(Get(keys, NumberedKey(key, number)), Get(keys, NumberedKey(key, number + 1)));
    }
  }
  for (const auto& [key, member] : kIndexedPlainFields) metadata.*member = Get(keys, key);
  metadata.fUUID = DigestFromHex(Get(keys, "UUID"));
  GetSupportsFlags(Get(keys, "Supports"), metadata);
  metadata.Trim(isPreset);
  return metadata;
}

void PutProfile(Keys& keys, const dng_camera_profile_id& profile) {
  Put(keys, "CameraProfile", profile.fName);
  Put(keys, "CameraProfileDigest", profile.fFingerprint);
}

// Writes "False" as well, because a missing key means unspecified: GetTreatment then leaves the
// switch alone.
void PutGrayscale(Keys& keys, bool grayscale) { keys["ConvertToGrayscale"] = grayscale ? "True" : "False"; }

void GetTreatment(const Keys& keys, zv_adjust_params& adjust) {
  adjust.fCameraProfile = {Get(keys, "CameraProfile"), DigestFromHex(Get(keys, "CameraProfileDigest"))};
  if (const dng_string grayscale = Get(keys, "ConvertToGrayscale"); grayscale.NotEmpty()) {
    adjust.SetSwitch(Switch::kConvertToGrayscale, grayscale.Matches("True"));
  }
}

void PutPreset(Keys& keys, const zv_preset_params& preset) {
  // With a look applied, only the look's name and UUID are stored, and the profile is left out.
  // The preset list later takes the look's content from the row of the look itself.
  if (preset.fLook.IsApplied()) {
    Put(keys, "LookName", preset.fLook.fMetadata.fName.DefaultText());
    Put(keys, "LookUUID", preset.fLook.fMetadata.fUUID);
  } else {
    PutProfile(keys, preset.fAdjust.fCameraProfile);
  }
  const SwitchState grayscale = preset.fAdjust[Switch::kConvertToGrayscale];
  if (grayscale != SwitchState::kUnspecified) PutGrayscale(keys, grayscale == SwitchState::kOn);
}

zv_preset_params GetPreset(const Keys& keys) {
  zv_preset_params preset;
  preset.fMetadata = GetMetadata(keys, /*isPreset=*/true);
  preset.fAmount = 1;
  GetTreatment(keys, preset.fAdjust);
  if (keys.contains("LookName")) {
    // Marked as a stub because the index knows the look only by name and UUID. That mark is what
    // ResolvePresetLook tests before it joins the content.
    preset.fLook = {.fAmount = 1, .fStubbed = true};
    preset.fLook.fMetadata.fName.Set(Get(keys, "LookName"));
    preset.fLook.fMetadata.fUUID = DigestFromHex(Get(keys, "LookUUID"));
  }
  return preset;
}

zv_style ReadStyleOrInvalid(const zv_file& file) {
  zv_style style;
  // If reading fails, the style stays as constructed, which callers treat as invalid.
  ErrorCodeOf([&] { style = ReadStyleFromFile(file); });
  return style;
}

}  // namespace

zv_low_level_preset_list::zv_low_level_preset_list()
    : zv_file_system_db_cache(
          {.extension = ".XMP", .recursive = true, .nameList = false, .digestIndexName = true, .indexVersion = 4}) {
  const bool shared = EngineConfigOrDefaults().fUseSharedSettings;
  AddStandardSearchFolders(*this, EngineData::kSettings, shared);
  if (shared) {
    if (const auto imported =
            GetEngineDataFolder(EngineData::kImportedSettings, DataOwner::kUser, IfMissing::kCreate)) {
      AddSearchDirectory(*imported, "ImportSettings-FolderPlaceHolder/");
    }
  }
  // Comes last, when all search folders are known and ReadKeys can be reached as an override.
  Refresh(/*reload=*/true);
}

void zv_low_level_preset_list::ReadKeys(const zv_file& file, Keys& keys) {
  constexpr size_t kMostKept = 256;
  const zv_style style = ReadStyleOrInvalid(file);
  // Written for unreadable files too, so the index records them as "Invalid" and ReadStyleSummary
  // returns an invalid style for them.
  keys["PresetType"] = style.IsLook() ? "Look" : style.IsPreset() ? "Normal" : "Invalid";
  if (!style.IsValid()) return;

  PutMetadata(keys, style.Metadata());
  if (style.IsLook()) {
    PutProfile(keys, style.Look().fAdjust.fCameraProfile);
    PutGrayscale(keys, style.IsMonochrome());
  } else {
    PutPreset(keys, style.Preset());
  }
  // Saves LoadItem from parsing a file again right after indexing. The limit bounds the memory
  // used: with 256 styles waiting, a further new one is not kept and is read again when needed.
  if (fReadForIndex.size() < kMostKept) fReadForIndex[file.Path()] = style;
}

std::unique_ptr<zv_style> zv_low_level_preset_list::LoadItem(const zv_file& file) {
  // Taking the style out frees its place, and a later load of the same file reads the disk again.
  const auto kept = fReadForIndex.extract(file.Path());
  // Even an unreadable file gives an object, though an invalid one. The preset list dereferences
  // the entry without a test and relies on that.
  return std::make_unique<zv_style>(kept ? kept.mapped() : ReadStyleOrInvalid(file));
}

zv_style zv_low_level_preset_list::ReadStyleSummary(size_t entryIndex) const {
  const Keys& keys = Entries().at(entryIndex).keys;
  const dng_string type = Get(keys, "PresetType");
  // A style whose default name is empty has no such key, so it counts as invalid.
  if (!keys.contains("PresetName")) return {};
  if (type.Matches("Normal")) return zv_style(GetPreset(keys));
  if (!type.Matches("Look")) return {};

  zv_look_params look = {.fMetadata = GetMetadata(keys, /*isPreset=*/false), .fAmount = 1};
  GetTreatment(keys, look.fAdjust);
  return zv_style(std::move(look));
}
