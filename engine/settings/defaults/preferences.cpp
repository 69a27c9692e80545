/*
 * Moves the preferences between an XMP packet and the struct. Reading starts from the struct's
 * defaults and replaces what the packet holds; writing sets the same keys. Both go through
 * ForEachFlag and kHandlings, so a key added there is read and written alike.
 */
#include "settings/defaults/preferences.h"

#include <algorithm>

#include "foundation/host/config.h"
#include "settings/text/enum_names.h"
#include "settings/xmp/params_reader.h"
#include "settings/xmp/params_writer.h"

namespace {

using Preferences = zv_default_preferences;

// Indexed by the value of FileHandling, so the order must match: kOpenIfSupported is 2 and takes
// the third name.
constexpr const char* kHandlingNames[] = {"Disable", "OpenIfHasSettings", "OpenIfSupported"};

constexpr std::pair<const char*, FileHandling Preferences::*> kHandlings[] = {
    {"JPEGHandling", &Preferences::fJPEGHandling}, {"TIFFHandling", &Preferences::fTIFFHandling}};

/// Visits the flags that the configuration admits, each with its key.
template <class Visit>
void ForEachFlag(Visit visit) {
  // A flag that the configuration does not admit is skipped both ways: Read leaves it false, and
  // Write leaves its key in the packet untouched.
  const zv_config& config = EngineConfigOrDefaults();
  if (config.fUseAutoDefaults && config.fUseAutoToneDefault) visit("DefaultAutoTone", &Preferences::fDefaultAutoTone);
  if (config.fUseAutoDefaults && config.fUseAutoGrayDefault) visit("DefaultAutoGrayV2", &Preferences::fDefaultAutoGray);
  visit("DefaultsSpecificToSerial", &Preferences::fDefaultsSpecificToSerial);
  visit("DefaultsSpecificToISO", &Preferences::fDefaultsSpecificToISO);
  visit("DNGIgnoreSidecars", &Preferences::fIgnoreDNGSidecars);
}

}  // namespace

zv_default_preferences zv_default_preferences::Read(const dng_xmp& xmp) {
  const zv_params_reader reader(xmp);
  Preferences read;
  ForEachFlag([&](const char* key, auto flag) { AssignIfPresent(read.*flag, reader.GetBoolean(key)); });
  AssignIfPresent(read.fNegativeCachePath, reader.GetString("NegativeCachePath"));
  // A missing size counts as 0 and is raised to the smallest: 2.5 becomes 5, while 12 stays.
  read.fNegativeCacheMaximumSize =
      std::max(reader.Get_real64("NegativeCacheMaximumSize").value_or(0), kSmallestNegativeCache);
  AssignIfPresent(read.fNegativeCacheLargePreviewSize, reader.Get_uint32("NegativeCacheLargePreviewSize"));
  for (const auto& [key, handling] : kHandlings) {
    // A text that is not among the names leaves the default handling.
    const dng_string name = reader.GetString(key).value_or(dng_string());
    AssignIfPresent(read.*handling, EnumFromName<FileHandling>(kHandlingNames, name, /*caseSensitive=*/false));
  }
  return read;
}

void zv_default_preferences::Write(dng_xmp& xmp) const {
  const zv_params_writer writer(xmp);
  ForEachFlag([&](const char* key, auto flag) { writer.SetBoolean(key, this->*flag); });
  writer.SetString("NegativeCachePath", fNegativeCachePath);
  writer.Set_real64("NegativeCacheMaximumSize", fNegativeCacheMaximumSize, {.fPlaces = 1, .fTrim = false});
  writer.Set_uint32("NegativeCacheLargePreviewSize", fNegativeCacheLargePreviewSize);
  for (const auto& [key, handling] : kHandlings) writer.SetString(key, NameOfEnum(kHandlingNames, this->*handling));
}
