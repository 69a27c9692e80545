#pragma once

// Where the engine keeps each kind of data. None of these raises: a folder that is not to be had is just missing.

#include <memory>
#include <mutex>
#include <optional>

#include "foundation/platform/file_system.h"
#include "foundation/platform/folders.h"

class zv_file_system_db_cache_base;

enum class EngineData {
  kSettings,
  kImportedSettings,
  kCurves,
  kCameraProfiles,
  kGPU,
  kLocalCorrections,
  kLensProfiles,
  kLensProfileDefaults,
  kLogs,
  kModelSupport,
  kWorkflow,
  kSaveOptions,
  kDefaults,
};

enum class DataOwner { kUser, kMachine };

/// The configuration may name other folders for the user's settings, profiles and defaults.
enum class FolderOverride { kHonour, kIgnore };

std::optional<zv_directory> GetEngineRootFolder(DataOwner owner, IfMissing ifMissing);
std::optional<zv_directory> GetEngineDataFolder(EngineData kind, DataOwner owner, IfMissing ifMissing,
                                                FolderOverride folderOverride = FolderOverride::kHonour);
/// Among the installed resources, which hold only settings, camera profiles and lens profiles.
std::optional<zv_directory> GetAppBundleFolder(EngineData kind);

/// Has the list search the user's folder, which also takes its index; the machine's, if `shared`; and the installed
/// one.
void AddStandardSearchFolders(zv_file_system_db_cache_base& list, EngineData kind, bool shared);

/// The process's one `List`, made on first use, and again should the application move its folders; `made`, when
/// given, tells whether this call made it.
template <class List>
std::shared_ptr<List> SharedFolderList(bool* made = nullptr) {
  struct State {
    std::mutex mutex;
    zv_application_folders folders;
    std::shared_ptr<List> list;
  };
  static State& state = *new State;  // Workers may still ask while the process exits.

  const zv_application_folders folders = ApplicationFolders();
  const std::lock_guard lock(state.mutex);
  const bool isNew =
      !state.list || folders.appData != state.folders.appData || folders.resources != state.folders.resources;
  if (isNew) {
    state.list = std::make_shared<List>();
    state.folders = folders;
  }
  if (made) *made = isNew;
  return state.list;
}
