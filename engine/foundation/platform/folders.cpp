#include "foundation/platform/folders.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "foundation/platform/file_system.h"

namespace fs = std::filesystem;

namespace {

std::mutex gMutex;

/// Never destroyed, because workers may still ask while the process exits.
zv_application_folders& GivenFolders() {
  static auto& folders = *new zv_application_folders;
  return folders;
}

dng_string XdgFolder(const char* variable, const char* belowHome) {
  const char* chosen = std::getenv(variable);
  const char* home = std::getenv("HOME");
  const fs::path base = chosen && *chosen == '/' ? fs::path(chosen) : fs::path(home ? home : "/") / belowHome;
  return dng_string((base / "kiravo").native());
}

/// The shared library that holds the engine, or the program into which it is linked.
fs::path EngineBinary() {
  Dl_info info{};
  const bool inLibrary = dladdr(&gMutex, &info) && fs::path(info.dli_fname).filename().native().starts_with("lib");
  std::error_code ignored;
  return fs::canonical(inLibrary ? info.dli_fname : "/proc/self/exe", ignored);
}

dng_string InstalledResources() {
  static const fs::path& prefix = *new fs::path(EngineBinary().parent_path().parent_path());
  return dng_string((prefix / "share/kiravo").native());
}

}  // namespace

void SetApplicationFolders(const zv_application_folders& folders) {
  const std::lock_guard lock(gMutex);
  GivenFolders() = folders;
}

zv_application_folders ApplicationFolders() {
  const std::lock_guard lock(gMutex);
  zv_application_folders folders = GivenFolders();
  if (folders.appData.IsEmpty()) folders.appData = XdgFolder("XDG_DATA_HOME", ".local/share");
  if (folders.temporary.IsEmpty()) folders.temporary = XdgFolder("XDG_CACHE_HOME", ".cache");
  if (folders.resources.IsEmpty()) folders.resources = InstalledResources();
  return folders;
}

void InstallFileSystem() { zv_file_system::GetSpecialDirectory(SpecialDirectory::kUserAppData, IfMissing::kCreate); }

void SetupEngineFolders() {
  zv_file_system::GetSpecialDirectory(SpecialDirectory::kTemporary, IfMissing::kCreate);
  // The settings folder is the cache's parent.
  zv_file_system::GetSpecialDirectory(SpecialDirectory::kCache, IfMissing::kCreate);
}

dng_string GetEngineFolderPath() {
  [[maybe_unused]] static const bool isSetUp = (SetupEngineFolders(), true);
  return zv_file_system::GetSpecialDirectory(SpecialDirectory::kResources).Path();
}
