#pragma once

#include <cstdint>

#include "foundation/text/string.h"

class dng_xmp;

/// Whether files of a format that is not raw are opened.
enum class FileHandling : int32_t { kDisable, kOpenIfHasSettings, kOpenIfSupported };

/// The content of "Preferences.xmp".
struct zv_default_preferences {
  static constexpr double kSmallestNegativeCache = 5;

  bool fDefaultAutoTone = false;
  bool fDefaultAutoGray = false;
  bool fDefaultsSpecificToSerial = false;
  bool fDefaultsSpecificToISO = false;
  bool fIgnoreDNGSidecars = false;

  dng_string fNegativeCachePath;
  double fNegativeCacheMaximumSize = kSmallestNegativeCache;
  uint32_t fNegativeCacheLargePreviewSize = 1024;

  FileHandling fJPEGHandling = FileHandling::kOpenIfHasSettings;
  FileHandling fTIFFHandling = FileHandling::kOpenIfHasSettings;

  /// What the packet lacks has its default.
  static zv_default_preferences Read(const dng_xmp& xmp);
  void Write(dng_xmp& xmp) const;

  bool operator==(const zv_default_preferences&) const = default;
};
