#pragma once

#include <map>

#include "foundation/platform/folder_index.h"
#include "settings/styles/style.h"

/// The look and preset files of the "Settings" folders. The index holds a summary of each, so that listing them opens
/// only those that are new or have changed.
class zv_low_level_preset_list final : public zv_file_system_db_cache<zv_style> {
 public:
  zv_low_level_preset_list();

  /// The style without its adjustments; invalid for a file that could not be read.
  zv_style ReadStyleSummary(size_t entryIndex) const;

 private:
  void ReadKeys(const zv_file& file, Keys& keys) override;
  std::unique_ptr<zv_style> LoadItem(const zv_file& file) override;
  void EntryDropped(size_t entryIndex) override { fReadForIndex.erase(Entries()[entryIndex].path); }

  /// By path. After an installation every look is indexed and then asked for, and need not be read twice.
  std::map<dng_string, zv_style> fReadForIndex;
};
