/*
 * Finds the engine's data folders by walking down from a system folder, one name at a time. Each
 * step takes and returns an optional, so a folder missing anywhere on the way makes the final
 * result missing too. Exceptions from the file system become the same empty result in OrMissing.
 * AddStandardSearchFolders feeds these folders to a list in a fixed order: user, machine,
 * installed.
 */
#include "settings/lists/data_folders.h"

#include "foundation/core/errors.h"
#include "foundation/host/config.h"
#include "foundation/platform/folder_index.h"
#include "settings/text/enum_names.h"

namespace {

// Indexed by EngineData, so the names must stay in the order of that enum.
constexpr const char* kFolderNames[] = {"Settings", "ImportedSettings", "Curves",       "CameraProfiles",
                                        "GPU",      "LocalCorrections", "LensProfiles", "LensProfileDefaults",
                                        "Logs",     "ModelSupport",     "Workflow",     "SaveOptions",
                                        "Defaults"};

template <class Open>
std::optional<zv_directory> OrMissing(Open open) {
  try {
    return open();
  } catch (const dng_exception&) {
    return std::nullopt;
  }
}

std::optional<zv_directory> Subfolder(const std::optional<zv_directory>& parent, const char* name,
                                      IfMissing ifMissing) {
  if (!parent || !name) return std::nullopt;
  // Here the folder is only looked up; the other branch may create it, and turns a failure to do
  // so into a missing folder.
  if (ifMissing == IfMissing::kRaise) return parent->FindSubdirectory(name);
  return OrMissing([&] { return parent->MakeSubdirectory(name, ifMissing); });
}

std::optional<zv_directory> SpecialFolder(SpecialDirectory kind, IfMissing ifMissing) {
  return OrMissing([&] { return zv_file_system::GetSpecialDirectory(kind, ifMissing); });
}

dng_string OverridePath(EngineData kind) {
  const zv_config& config = EngineConfigOrDefaults();
  switch (kind) {
    case EngineData::kSettings: return config.fSettingsFolder.Consult();
    case EngineData::kCameraProfiles: return config.fProfilesFolder.Consult();
    case EngineData::kDefaults: return config.fDefaultsFolder.Consult();
    // An empty path means that no override applies, and the caller goes on to the standard place.
    default: return {};
  }
}

}  // namespace

std::optional<zv_directory> GetEngineRootFolder(DataOwner owner, IfMissing ifMissing) {
  const auto base = owner == DataOwner::kUser ? SpecialDirectory::kUserAppData : SpecialDirectory::kCommonAppData;
  return Subfolder(Subfolder(SpecialFolder(base, ifMissing), "Corvane", ifMissing), "Tessive", ifMissing);
}

std::optional<zv_directory> GetEngineDataFolder(EngineData kind, DataOwner owner, IfMissing ifMissing,
                                                FolderOverride folderOverride) {
  if (owner == DataOwner::kUser && folderOverride == FolderOverride::kHonour) {
    if (const dng_string path = OverridePath(kind); path.NotEmpty()) {
      // An override replaces the whole standard path. If it cannot be opened the result is
      // missing; the standard folder is not tried instead.
      return OrMissing([&] { return zv_file_system::GetDirectory(path); });
    }
  }
  return Subfolder(GetEngineRootFolder(owner, ifMissing), NameOfEnum(kFolderNames, kind), ifMissing);
}

std::optional<zv_directory> GetAppBundleFolder(EngineData kind) {
  if (kind != EngineData::kSettings && kind != EngineData::kCameraProfiles && kind != EngineData::kLensProfiles) {
    return std::nullopt;
  }
  return Subfolder(SpecialFolder(SpecialDirectory::kResources, IfMissing::kRaise), NameOfEnum(kFolderNames, kind),
                   IfMissing::kRaise);
}

void AddStandardSearchFolders(zv_file_system_db_cache_base& list, EngineData kind, bool shared) {
  const auto user = GetEngineDataFolder(kind, DataOwner::kUser, IfMissing::kCreate);
  if (user) {
    list.AddSearchDirectory(*user, "UserAppData-FolderPlaceHolder/");
    // The index lives in the user's folder, so without that folder no index directory is set here.
    list.SetIndexDirectory(*user);
  }
  const auto machine = shared ? GetEngineDataFolder(kind, DataOwner::kMachine, IfMissing::kRaise) : std::nullopt;
  // Both owners may lead to the same folder, whose files would then be searched twice. With no
  // user folder, the comparison lets the machine's through.
  if (machine && machine != user) list.AddSearchDirectory(*machine, "SharedAppData-FolderPlaceHolder/");

  const auto installed = EngineConfigOrDefaults().fUseBundleFolders ? GetAppBundleFolder(kind) : std::nullopt;
  // Added last on purpose: the camera profile list takes the last search folder as the one that
  // may bring a prepared index.
  if (installed) list.AddSearchDirectory(*installed, "AppBundle-FolderPlaceHolder/");
}
