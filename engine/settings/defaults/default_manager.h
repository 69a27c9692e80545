#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "foundation/core/memory.h"
#include "foundation/text/string.h"
#include "foundation/threads/mutex.h"
#include "settings/defaults/preferences.h"

class dng_xmp;
class zv_negative;
struct zv_params;

/// Gives each picture the settings that it starts with, and keeps the preferences. The user's defaults for a camera are
/// a file in the "Defaults" folder. Any thread may call it.
class zv_default_manager : dng_uncopyable {
 public:
  /// The engine's own; null until `CreateDefaultManager`.
  static zv_default_manager* Get();

  /// Replaces the adjustments, the look, the preset and the crop. With `autoDefaults`, the preferences may switch on
  /// automatic tone and the automatic grey mix.
  void ApplyDefaults(zv_params& params, const zv_negative& negative, bool autoDefaults);

  /// What names the camera: its model, and its serial number and ISO speed if the preferences say so.
  dng_string MakeKey(const zv_negative& negative);
  static dng_string FileNameForKey(std::string_view key);

  /// Looks at the file at most once a second, and writes it if there is none.
  zv_default_preferences GetPreferences();
  /// The same, but looks at once.
  zv_default_preferences ReloadPreferences();
  /// Keeps whatever else the file holds. False when it cannot be written.
  bool WritePreferences(const zv_default_preferences& preferences);

  // Other files of the folder. With `useOverride`, the configuration may name another folder.

  /// 0 when there is no such file.
  static int64_t GetFileTime(std::string_view name, bool useOverride = false);
  /// False when it is missing or damaged.
  static bool ReadXMPFile(std::string_view name, dng_xmp& xmp, bool useOverride = false);

 private:
  dng_mutex fMutex{"zv_default_manager", 0x2000002c};
  zv_default_preferences fPreferences;
  int64_t fPreferencesFileTime = 0;
  std::optional<double> fPreferencesCheckTime;
};

/// For the engine's start-up.
void CreateDefaultManager();

/// Without a manager, the negative's own defaults.
void ApplyCameraDefaults(zv_params& params, const zv_negative& negative, bool autoDefaults);

bool GetIgnoreSidecars();
