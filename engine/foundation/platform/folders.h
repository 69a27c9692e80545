#pragma once

#include "foundation/text/string.h"

/// The folders that the application gives the engine, as full paths.
struct zv_application_folders {
  dng_string appData;    ///< The user's looks, profiles, defaults and caches; by default $XDG_DATA_HOME/kiravo.
  dng_string temporary;  ///< The scratch file, so not a disk in memory; by default $XDG_CACHE_HOME/kiravo.
  dng_string resources;  ///< What was installed with the engine; by default share/kiravo beside its bin or lib folder.
};

/// A path that is left empty keeps its default.
void SetApplicationFolders(const zv_application_folders& folders);
zv_application_folders ApplicationFolders();

/// Makes the data folder if need be; raises kErrorDirectoryNotFound when that fails.
void InstallFileSystem();

/// Makes the temporary, settings and cache folders if need be.
void SetupEngineFolders();

/// The resource folder, ending with a slash. The first call runs SetupEngineFolders.
dng_string GetEngineFolderPath();
