#pragma once

#include "foundation/core/fingerprint.h"

class dng_host;
class zv_negative;

/// Reduced, interpolated copies of the raw pictures that were read last, on disk, so that a second preview of one
/// needs neither decoding nor a demosaic. Any thread may use it.
class zv_raw_cache {
 public:
  zv_raw_cache() = delete;

  /// For the engine's start-up.
  static void Initialize();
  static bool IsEnabled();

  /// Gives a parsed negative its stage-1 image. False when there is no entry as large as the host prefers.
  static bool Find(dng_host& host, zv_negative& negative, const dng_fingerprint& key);
  /// Returns at once; the entry is written in the background, or not at all if that fails.
  static void Add(const zv_negative& negative, const dng_fingerprint& key);
  /// Until all entries that were added have been written.
  static void Wait();
};
