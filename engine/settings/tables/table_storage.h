#pragma once

#include <span>

#include "settings/tables/big_table.h"

struct zv_built_in_table {
  dng_fingerprint fFingerprint;
  std::span<const uint8_t> fBinary;
};

/// Serves the tables that come with the engine, which therefore need no embedding.
class zv_big_table_storage_default final : public dng_big_table_storage {
 public:
  /// The one that settings are read and written with. The engine's own looks need no tables, so it holds none.
  static zv_big_table_storage_default& Get();

  /// The tables must outlive the storage.
  explicit zv_big_table_storage_default(std::span<const zv_built_in_table> tables) : fTables(tables) {}

  bool ReadTable(dng_big_table& table, const dng_fingerprint& fingerprint) override;
  bool WriteTable(const dng_big_table& table, const dng_fingerprint& fingerprint) override;

 private:
  std::span<const zv_built_in_table> fTables;
};

/// For writing only: embeds no table.
class zv_big_table_storage_discard final : public dng_big_table_storage {
 public:
  bool ReadTable(dng_big_table& table, const dng_fingerprint& fingerprint) override;
  bool WriteTable(const dng_big_table&, const dng_fingerprint&) override { return true; }
};

/// For writing only: embeds every table.
class zv_big_table_storage_force_embed final : public dng_big_table_storage {
 public:
  bool ReadTable(dng_big_table& table, const dng_fingerprint& fingerprint) override;
};
