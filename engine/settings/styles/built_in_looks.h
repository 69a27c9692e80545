#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int32_t kBuiltInLookCount = 101;

/// The group that follows the seven built-in ones, and the folder of its files below the application's data folder.
inline constexpr int32_t kUserLookGroup = 7;
inline constexpr char kUserLooksFolderName[] = "MyLooks";

/// One place in the strip of looks.
struct BuiltInLookEntry {
  int32_t fGroup;
  std::string_view fKeyID;  ///< For translation only; several looks share one.
  std::string_view fDisplayName;
  /// The entry shows the look whose name is this text, extension and all.
  std::string_view fFileName;

  /// Each group opens with such an entry. Only the first of them names a file.
  constexpr bool IsOriginal() const { return fKeyID == "Original"; }
  /// "$$$/Develop/Looks/Name/" with the key id, "=" and the display name.
  std::string LocalizationString() const;
};

std::span<const BuiltInLookEntry, kBuiltInLookCount> BuiltInLookList();

/// For each look file, in the order of the list, the positions that show it.
std::vector<std::vector<int32_t>> BuiltInLookGroups();
