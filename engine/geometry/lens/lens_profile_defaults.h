#pragma once

// The profile and scales stored for a camera and lens, read from the "LensDefault_*.xmp" files of the engine's
// lens-defaults folder. The engine reads these files only.

#include <memory>
#include <mutex>
#include <vector>

#include "geometry/lens/match_key.h"
#include "settings/geometry/lens_profile_setup.h"

class dng_xmp;
class zv_directory;

struct zv_lens_profile_default {
  zv_lens_profile_match_key fKey;
  zv_lens_profile_selection fSelection;

  /// Replaces the entry only when both the key and the selection read.
  bool Read(const zv_params_reader& reader);
  bool operator==(const zv_lens_profile_default& other) const {
    return fKey == other.fKey && fSelection == other.fSelection;
  }
};

/// Reads one default from a parsed file.
bool ReadLensDefaultFromXMP(const dng_xmp& xmp, zv_lens_profile_default& entry);

class zv_lens_profile_default_manager {
 public:
  /// Once, at start-up; again raises.
  static void Initialize();
  /// Raises before Initialize.
  static zv_lens_profile_default_manager& Get();
  static bool IsInitialized();

  /// The first stored default for the key. Reads the folder at the first call with a valid key.
  bool Find(const zv_lens_profile_match_key& key, zv_lens_profile_default& entry);
  /// Whether every file of the folder read.
  bool Load();
  /// From another folder, for tests.
  bool LoadFrom(const zv_directory& folder);
  void Clear();

 private:
  zv_lens_profile_default_manager() = default;

  std::recursive_mutex fMutex;
  std::vector<zv_lens_profile_default> fEntries;
  bool fNeedsLoad = true;
};
