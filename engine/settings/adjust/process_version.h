#pragma once

#include <cstdint>
#include <span>

enum class Setting : int32_t;

/// The generation of processing rules that settings were made for: major << 24 | minor << 16. Stored settings may hold
/// codes between the named ones. `kUnset` compares above all others, which the predicates below allow for.
enum class zv_process_version : uint32_t {
  k2003 = 0x05000000,  ///< 5.0
  k2010 = 0x05070000,  ///< 5.7
  k2012 = 0x06070000,  ///< 6.7
  k2017 = 0x0A000000,  ///< 10.0
  kUnset = 0xFFFFFFFF,
};

struct zv_process_version_row {
  zv_process_version fVersion;
  uint32_t fYear;
  /// Settings whose meaning this version changed: stored without a version, they imply an older one.
  std::span<const Setting> fChangedSettings;
};

/// The supported versions, oldest first.
std::span<const zv_process_version_row> ProcessVersionTable();

/// The version that new settings get: the engine configuration's.
zv_process_version CurrentProcessVersion();

constexpr bool IsBeforeProcessVersion57(zv_process_version version) {
  return version < zv_process_version::k2010 || version == zv_process_version::kUnset;
}

/// Above 5.7: the versions that use the 2012 tone controls and the second point curve.
constexpr bool IsProcessVersion2012OrLater(zv_process_version version) {
  return version > zv_process_version::k2010 && version != zv_process_version::kUnset;
}

constexpr bool IsProcessVersion2017OrLater(zv_process_version version) {
  return version >= zv_process_version::k2017 && version != zv_process_version::kUnset;
}

/// A code between two versions belongs to the older; an unset one to the oldest.
uint32_t ProcessVersionYear(zv_process_version version);
zv_process_version ProcessVersionFromYear(uint32_t year);

/// 1 to 4, for 2003, 2010, 2012 and 2017.
uint32_t ProcessVersionGeneration(zv_process_version version);

bool IsKnownProcessVersion(zv_process_version version);
zv_process_version ProcessVersionFromInt(uint32_t code, bool makeSupported);

/// The supported version that renders settings of `version`.
zv_process_version MakeSupportedVersion(zv_process_version version);

// These two raise until the engine has a configuration.
bool IsCurrentProcessVersion(zv_process_version version);
void CheckProcessVersionTable();
