#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/threads/mutex.h"
#include "settings/lists/style_index.h"

/// The looks and presets on disk, each once, with the presets joined to the looks that they name. Any thread may call
/// it. Styles are asked for by fingerprint, which a refresh by another user of the list leaves valid.
class zv_preset_list {
 public:
  struct Entry {
    /// Without the adjustments. Invalid for a preset whose look is not installed.
    zv_style fSummary;
    dng_string fPath;
    bool fBuiltIn = false;  ///< Not in one of the user's folders.
  };

  zv_preset_list() { Rebuild(); }

  /// Picks up files that have come, gone or changed.
  void Refresh();

  std::vector<Entry> Entries() const;
  /// The summaries of the looks that stand in for profiles.
  std::vector<zv_style> ProfileLooks() const;

  /// The whole style, read on first use; its summary if the file no longer matches that. Invalid if it is not listed.
  zv_style GetStyle(const dng_fingerprint& fingerprint);
  /// The newest "Corvane Color" or "Corvane Monochrome" look; invalid if there is none.
  zv_style DefaultProfileLook(bool monochrome);

  /// Gives the look the content of the listed one that it names, and keeps its amount. False when there is none.
  bool JoinLook(zv_look_params& look);
  /// Does that for a preset that carries only the name of a look. True for every other style.
  bool ResolvePresetLook(zv_style& style);

 private:
  struct Row : Entry {
    size_t fFileIndex = 0;
    std::optional<zv_style> fFull;
  };

  void Rebuild();
  void JoinSummaries();
  /// By fingerprint, else by name.
  std::optional<size_t> FindLook(const zv_look_params& look) const;
  zv_style FullStyle(size_t row);

  mutable dng_mutex fMutex{"zv_preset_list::fMutex", 0x20000040};
  zv_low_level_preset_list fFiles;
  std::vector<Row> fRows;
  std::map<dng_fingerprint, size_t> fRowByFingerprint;
  std::map<dng_string, size_t> fRowByLookName;
};

/// The process's own. The first call scans the folders.
std::shared_ptr<zv_preset_list> GetPresetList();
