#pragma once

#include <initializer_list>

#include "settings/adjust/setting.h"

struct zv_adjust_params;

/// A choice of groups of settings; empty when new.
class zv_params_selection {
 public:
  zv_params_selection() = default;
  zv_params_selection(std::initializer_list<SettingGroup> groups);

  /// Every group, except those that mean nothing to a monochrome picture if it is one.
  void SetAll(bool monochrome);
  void Clear() { *this = {}; }

  bool& operator[](SettingGroup group) { return fGroups[group]; }
  bool operator[](SettingGroup group) const { return fGroups[group]; }

  bool IsSettingSelected(Setting id) const { return fGroups[GroupOfSetting(id)]; }
  /// Whether any group that the switch bears on is selected.
  bool IsSwitchSelected(Switch id) const;

  /// Never copies the blur, the blended looks, the tables, the grain seed or the range-mask statistics.
  void CopySelected(const zv_adjust_params& source, zv_adjust_params& destination) const;

 private:
  bool AnyOf(std::initializer_list<SettingGroup> groups) const;

  zv_enum_array<SettingGroup, bool, kSettingGroupCount> fGroups{};
};
