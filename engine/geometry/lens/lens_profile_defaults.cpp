/*
 * Keeps in memory the lens-profile selections stored per camera and lens, and answers lookups by
 * match key. Initialize must run before Get, and the one manager is then shared by the process.
 * The first Find with a valid key loads the user's folder; LoadFrom turns each matching file into
 * an entry, and Find compares those entries with the key. One mutex guards the entries and the
 * load flag.
 */
#include "geometry/lens/lens_profile_defaults.h"

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/platform/file_system.h"
#include "foundation/streams/stream.h"
#include "foundation/text/ascii.h"
#include "metadata/xmp/xmp.h"
#include "settings/lists/data_folders.h"
#include "settings/xmp/geometry_xmp.h"
#include "settings/xmp/params_reader.h"

namespace {

zv_lens_profile_default_manager* gDefaults = nullptr;

constexpr uint64_t kLargestFile = 1 << 20;

bool IsDefaultsFileName(std::string_view name) {
  constexpr std::string_view kPrefix = "LensDefault_", kSuffix = ".xmp";
  // The length test comes first so that prefix and suffix cannot overlap and the suffix offset
  // cannot wrap below zero: the shortest name taken is the 16 characters of "LensDefault_.xmp".
  return name.size() >= kPrefix.size() + kSuffix.size() && MatchesCString(name.substr(0, kPrefix.size()), kPrefix) &&
         MatchesCString(name.substr(name.size() - kSuffix.size()), kSuffix);
}

}  // namespace

bool zv_lens_profile_default::Read(const zv_params_reader& reader) {
  try {
    zv_lens_profile_match_key key;
    if (!key.Read(reader) || !key.IsValid()) return false;
    const std::optional<zv_lens_profile_selection> selection = ReadLensProfileSelection(reader);
    if (!selection) return false;
    fKey = key;
    fSelection = *selection;
    return true;
  } catch (const dng_exception&) {
    return false;
  }
}

bool ReadLensDefaultFromXMP(const dng_xmp& xmp, zv_lens_profile_default& entry) {
  return entry.Read(zv_params_reader(xmp));
}

void zv_lens_profile_default_manager::Initialize() {
  Require(gDefaults == nullptr, "zv_lens_profile_default_manager::Initialize called more than once in row!");
  gDefaults = new zv_lens_profile_default_manager;  // Lives as long as the process.
}

zv_lens_profile_default_manager& zv_lens_profile_default_manager::Get() {
  Require(gDefaults != nullptr, "zv_lens_profile_default_manager::Get () called without initialization!");
  return *gDefaults;
}

bool zv_lens_profile_default_manager::IsInitialized() { return gDefaults != nullptr; }

bool zv_lens_profile_default_manager::Find(const zv_lens_profile_match_key& key, zv_lens_profile_default& entry) {
  if (!key.IsValid()) return false;
  const std::lock_guard lock(fMutex);
  if (fNeedsLoad) {
    // Cleared before the load, so a missing folder or a bad file is not tried again at every
    // lookup.
    fNeedsLoad = false;
    // Load takes fMutex again through LoadFrom and Clear, which is why the mutex is recursive.
    Load();
  }
  for (const zv_lens_profile_default& stored : fEntries) {
    // The hash is a quick filter; equality of the full key decides.
    if (stored.fKey.fHash == key.fHash && stored.fKey == key) {
      entry = stored;
      return true;
    }
  }
  return false;
}

void zv_lens_profile_default_manager::Clear() {
  const std::lock_guard lock(fMutex);
  fEntries.clear();
}

bool zv_lens_profile_default_manager::Load() {
  const auto folder = GetEngineDataFolder(EngineData::kLensProfileDefaults, DataOwner::kUser, IfMissing::kCreate);
  if (!folder) {
    Clear();
    return false;
  }
  return LoadFrom(*folder);
}

bool zv_lens_profile_default_manager::LoadFrom(const zv_directory& folder) {
  const std::lock_guard lock(fMutex);
  fNeedsLoad = false;
  Clear();
  bool complete = true;
  for (const dng_string& name : folder.List().files) {
    if (!IsDefaultsFileName(name.View())) continue;
    try {
      const auto stream = folder.MakeFile(name.View()).Open();
      RequireFormat(stream->Length() > 0 && stream->Length() <= kLargestFile);
      dng_xmp xmp(DefaultAllocator());
      dng_host host;
      xmp.Parse(host, stream->AsMemoryBlock()->Span());
      zv_lens_profile_default entry;
      if (!ReadLensDefaultFromXMP(xmp, entry)) ThrowDngError(kErrorOptionalStep);
      fEntries.push_back(entry);
    } catch (const dng_exception&) {
      // A file that is empty, too large or unreadable is dropped alone; the others still load, and
      // only the result tells of it.
      complete = false;
    }
  }
  return complete;
}
