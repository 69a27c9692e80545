#pragma once

#include <optional>

#include "foundation/core/fingerprint.h"

/// Remembers, for the life of the process, a fingerprint for each of several thousand keys. When it is crowded, a new
/// key displaces an old one. Before Initialize, and for a null key, nothing is stored or found. For any thread.
class zv_fingerprint_cache {
 public:
  zv_fingerprint_cache() = delete;

  static void Initialize();
  static bool Exists();

  static std::optional<dng_fingerprint> Lookup(const dng_fingerprint& key);
  static void Store(const dng_fingerprint& key, const dng_fingerprint& value);
};
