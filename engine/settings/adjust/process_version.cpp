/*
 * Places process version codes and years in a table of supported versions. The conversions go
 * through RowIndex, which settles on the nearest row at or below the value, while the current
 * version comes from the engine configuration.
 */
#include "settings/adjust/process_version.h"

#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/host/config.h"
#include "settings/adjust/setting.h"

namespace {

using enum Setting;

constexpr Setting kChangedIn2010[] = {kSharpness,          kSharpenRadius,       kSharpenDetail, kSharpenEdgeMasking,
                                      kLuminanceSmoothing, kColorNoiseReduction, kFillLight,     kHighlightRecovery};
constexpr Setting kChangedIn2012[] = {kExposure};

// Both versions and years must rise, because RowIndex searches by either, and a row's position
// gives its generation.
constexpr zv_process_version_row kVersions[] = {
    {zv_process_version::k2003, 2003, {}},
    {zv_process_version::k2010, 2010, kChangedIn2010},
    {zv_process_version::k2012, 2012, kChangedIn2012},
    {zv_process_version::k2017, 2017, {}},
};

/// The last row whose key is not above the value, or else the first.
template <class Key>
size_t RowIndex(Key zv_process_version_row::* key, Key value) {
  // The search skips the first row, so anything older than the second lands on index 0. Year 2015
  // finds 2017 as the first row above it and yields index 2, the 2012 row.
  return std::ranges::upper_bound(kVersions + 1, std::end(kVersions), value, {}, key) - (kVersions + 1);
}

size_t RowIndex(zv_process_version version) {
  // kUnset is the largest code and would otherwise land on the newest row.
  return version == zv_process_version::kUnset ? 0 : RowIndex(&zv_process_version_row::fVersion, version);
}

}  // namespace

std::span<const zv_process_version_row> ProcessVersionTable() { return kVersions; }

zv_process_version CurrentProcessVersion() {
  return zv_process_version{EngineConfigOrDefaults().fDefaultProcessVersion};
}

uint32_t ProcessVersionYear(zv_process_version version) { return kVersions[RowIndex(version)].fYear; }

zv_process_version ProcessVersionFromYear(uint32_t year) {
  return kVersions[RowIndex(&zv_process_version_row::fYear, year)].fVersion;
}

uint32_t ProcessVersionGeneration(zv_process_version version) { return static_cast<uint32_t>(RowIndex(version)) + 1; }

// Only a row's own code maps to itself; kUnset becomes k2003 and so is not known.
bool IsKnownProcessVersion(zv_process_version version) { return MakeSupportedVersion(version) == version; }

zv_process_version ProcessVersionFromInt(uint32_t code, bool makeSupported) {
  const zv_process_version version{code};
  // Without makeSupported, a code between two rows is kept as it is.
  return makeSupported ? MakeSupportedVersion(version) : version;
}

zv_process_version MakeSupportedVersion(zv_process_version version) { return kVersions[RowIndex(version)].fVersion; }

bool IsCurrentProcessVersion(zv_process_version version) {
  // CurrentProcessVersion falls back to defaults, so without this check the comparison would
  // quietly use those.
  Require(GetEngineConfig() != nullptr, "Bad ZV config in IsCurrent");
  return version == CurrentProcessVersion();
}

void CheckProcessVersionTable() {
  Require(GetEngineConfig() != nullptr, "Called CheckInternalTable without valid ZV config");
  Require(CurrentProcessVersion() >= zv_process_version::k2003, "Invalid ordering of oldest/current process versions.");
}
