/*
 * Decides where table content lives when settings are read or written: among built-in tables,
 * nowhere, or embedded in the settings. The two write-only variants raise when asked to read.
 */
#include "settings/tables/table_storage.h"

#include <algorithm>

#include "foundation/core/errors.h"

zv_big_table_storage_default& zv_big_table_storage_default::Get() {
  static zv_big_table_storage_default storage(std::span<const zv_built_in_table>{});
  return storage;
}

bool zv_big_table_storage_default::ReadTable(dng_big_table& table, const dng_fingerprint& fingerprint) {
  // The fingerprint is compared first, so only a matching entry is decoded. If it does not
  // inflate, the search goes on.
  return std::ranges::any_of(fTables, [&](const zv_built_in_table& builtIn) {
    return builtIn.fFingerprint == fingerprint && table.DecodeFromBinary(builtIn.fBinary);
  });
}

bool zv_big_table_storage_default::WriteTable(const dng_big_table&, const dng_fingerprint& fingerprint) {
  // Nothing is stored here; the answer only tells whether ReadTable could find the table by this
  // fingerprint.
  return std::ranges::find(fTables, fingerprint, &zv_built_in_table::fFingerprint) != fTables.end();
}

bool zv_big_table_storage_discard::ReadTable(dng_big_table&, const dng_fingerprint&) {
  ThrowProgramError("Cannot use zv_big_table_storage_discard for reading");
}

bool zv_big_table_storage_force_embed::ReadTable(dng_big_table&, const dng_fingerprint&) {
  ThrowProgramError("Cannot use zv_big_table_storage_force_embed for reading");
}
