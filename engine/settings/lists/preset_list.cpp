/*
 * Builds one row for each distinct style on disk and answers queries from the rows. Rebuild fills
 * them from index summaries, together with two maps that hold row positions, so rows and maps must
 * change together. A whole file is read only when its style is asked for, and FullStyle keeps the
 * result in the row. Public methods call one another with fMutex held, so the code depends on that
 * mutex being recursive.
 */
#include "settings/lists/preset_list.h"

#include "settings/lists/data_folders.h"
#include "settings/looks/look_params.h"

void zv_preset_list::Refresh() {
  const dng_lock_mutex lock(fMutex);
  // Without a change the rows stay, and with them the full styles already read.
  if (fFiles.Refresh(/*reload=*/false)) Rebuild();
}

void zv_preset_list::Rebuild() {
  fRows.clear();
  fRowByFingerprint.clear();
  fRowByLookName.clear();

  const auto own = GetEngineDataFolder(EngineData::kSettings, DataOwner::kUser, IfMissing::kRaise);
  const auto imported = GetEngineDataFolder(EngineData::kImportedSettings, DataOwner::kUser, IfMissing::kRaise);
  for (size_t file = 0; file < fFiles.Entries().size(); ++file) {
    const zv_style summary = fFiles.ReadStyleSummary(file);
    // fRows.size() is the position that the row gets below, so nothing may skip the push after
    // this line. Of files with equal fingerprints, the first is kept.
    if (!summary.IsValid() || !fRowByFingerprint.emplace(summary.Fingerprint(), fRows.size()).second) continue;
    if (summary.IsLook()) fRowByLookName.emplace(summary.Name(), fRows.size());

    const dng_string& path = fFiles.Entries()[file].path;
    const auto holds = [&](const auto& folder) { return folder && path.StartsWith(folder->Path(), true); };
    fRows.push_back({{summary, path, !holds(own) && !holds(imported)}, file, std::nullopt});
  }
  // Has to follow the loop, since a preset may be listed before the look that it names.
  JoinSummaries();
}

void zv_preset_list::JoinSummaries() {
  for (Row& row : fRows) {
    if (!row.fSummary.Preset().fLook.IsApplied()) continue;
    zv_preset_params preset = row.fSummary.Preset();
    const std::optional<size_t> look = FindLook(preset.fLook);
    if (look) preset.fLook.TakeContent(fRows[*look].fSummary.Look());
    // A preset without its look becomes invalid but keeps its row; removing it would shift the
    // positions in both maps.
    row.fSummary = look ? zv_style(std::move(preset)) : zv_style();
  }
}

std::vector<zv_preset_list::Entry> zv_preset_list::Entries() const {
  const dng_lock_mutex lock(fMutex);
  return {fRows.begin(), fRows.end()};
}

std::vector<zv_style> zv_preset_list::ProfileLooks() const {
  const dng_lock_mutex lock(fMutex);
  std::vector<zv_style> looks;
  for (const Row& row : fRows) {
    if (row.fSummary.IsProfileLook()) looks.push_back(row.fSummary);
  }
  return looks;
}

std::optional<size_t> zv_preset_list::FindLook(const zv_look_params& look) const {
  const auto same = fRowByFingerprint.find(zv_style(look).Fingerprint());
  if (same != fRowByFingerprint.end()) return same->second;
  const auto named = fRowByLookName.find(look.fMetadata.fName.DefaultText());
  return named != fRowByLookName.end() ? std::optional(named->second) : std::nullopt;
}

zv_style zv_preset_list::FullStyle(size_t index) {
  Row& row = fRows[index];
  if (!row.fFull) {
    zv_style read = *fFiles.GetEntry(row.fFileIndex);
    // The second test also fills in the look inside `read`. If the file has changed or its look is
    // gone, the summary is stored instead, and stays until the next rebuild. Resolving may enter
    // FullStyle again for the look's row, but fRows does not grow, so `row` stays valid.
    row.fFull = read.Fingerprint() == row.fSummary.Fingerprint() && ResolvePresetLook(read) ? read : row.fSummary;
  }
  return *row.fFull;
}

zv_style zv_preset_list::GetStyle(const dng_fingerprint& fingerprint) {
  const dng_lock_mutex lock(fMutex);
  const auto found = fRowByFingerprint.find(fingerprint);
  return found != fRowByFingerprint.end() ? FullStyle(found->second) : zv_style();
}

zv_style zv_preset_list::DefaultProfileLook(bool monochrome) {
  const dng_lock_mutex lock(fMutex);
  std::optional<int32_t> newest;
  dng_fingerprint chosen;
  for (const zv_style& look : ProfileLooks()) {
    const auto [base, version] = SplitCameraProfileName(look.Name());
    if (look.IsMonochrome() != monochrome || base != (monochrome ? kMonochromeLookBase : kColorLookBase)) continue;
    // An empty optional is less than any number, so the first match is taken. Versions 1, 3, 2 in
    // that order choose 1, then 3, and pass over 2.
    if (newest >= version) continue;
    newest = version;
    chosen = look.Fingerprint();
  }
  return GetStyle(chosen);
}

bool zv_preset_list::JoinLook(zv_look_params& look) {
  const dng_lock_mutex lock(fMutex);
  const std::optional<size_t> row = FindLook(look);
  if (row) look.TakeContent(FullStyle(*row).Look());
  return row.has_value();
}

bool zv_preset_list::ResolvePresetLook(zv_style& style) {
  if (!style.Preset().fLook.fStubbed) return true;
  // Works on a copy, so the style is unchanged when the look is not found.
  zv_preset_params preset = style.Preset();
  if (!JoinLook(preset.fLook)) return false;
  style = zv_style(std::move(preset));
  return true;
}

std::shared_ptr<zv_preset_list> GetPresetList() { return SharedFolderList<zv_preset_list>(); }
