#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/fingerprint.h"

class dng_big_table_storage;
class dng_stream;
class dng_xmp;

/// Also the first word of the serialised form.
enum class BigTableKind : uint32_t { kLook, kRGB };

/// The content of a table. It never changes once a table holds it, so that tables and threads can share it.
struct dng_big_table_data {
  virtual ~dng_big_table_data() = default;

  /// Writes the serialised form, whose digest identifies the content.
  virtual void Put(dng_stream& stream) const = 0;

  bool HasValidAmounts() const { return fMinAmount >= 0 && fMinAmount <= 1 && fMaxAmount >= 1; }

  double fMinAmount = 1;
  double fMaxAmount = 1;
};

/// A large colour table that a look carries, and the amount with which it is applied. Equal content is held once in the
/// process, and the five tables of each kind that were last used stay there, so copies are cheap and looks switch fast.
class dng_big_table {
 public:
  virtual ~dng_big_table() = default;

  virtual bool IsValid() const { return fData && !fMissing; }
  /// Null while it is empty.
  const dng_fingerprint& Fingerprint() const { return fFingerprint; }

  /// Settings named a table that could not be found.
  bool IsMissing() const { return fMissing; }
  void SetMissing() { fMissing = true; }

  double Amount() const { return fAmount; }
  /// Whether it is valid and can be applied at more than one amount.
  bool HasAmountRange() const { return IsValid() && fData->fMaxAmount > fData->fMinAmount; }
  /// Rounded to hundredths and held within the table's limits.
  void SetAmount(double amount);

  /// Whether it is valid, at full strength, and takes all colour away.
  virtual bool MakesMonochrome() const = 0;

  /// The serialised form. Reading raises kErrorBadFormat, and then leaves the table as it was.
  void GetStream(dng_stream& stream);
  void PutStream(dng_stream& stream) const;

  /// The serialised form's length in four bytes, then that form compressed. False when it does not inflate.
  bool DecodeFromBinary(std::span<const uint8_t> bytes);
  std::vector<uint8_t> EncodeAsBinary() const;

  /// The binary form in base 85, without characters that XML must escape.
  bool DecodeFromString(std::string_view text);
  std::string EncodeAsString() const;

  bool ExtractFromCache(const dng_fingerprint& fingerprint);

  /// The property holds the fingerprint. The content comes from the cache, the storage or a "Table_" property, and is
  /// embedded as such unless the storage has it. A table that is named but found nowhere is marked missing.
  bool ReadFromXMP(const dng_xmp& xmp, std::string_view ns, std::string_view path, dng_big_table_storage& storage);
  void WriteToXMP(dng_xmp& xmp, std::string_view ns, std::string_view path, dng_big_table_storage& storage) const;

 protected:
  dng_big_table() = default;
  dng_big_table(const dng_big_table&) = default;
  dng_big_table(dng_big_table&&) = default;
  dng_big_table& operator=(const dng_big_table&) = default;
  dng_big_table& operator=(dng_big_table&&) = default;

  bool SameTable(const dng_big_table& other) const {
    return fFingerprint == other.fFingerprint && fAmount == other.fAmount && fMissing == other.fMissing;
  }

  void Adopt(std::shared_ptr<const dng_big_table_data> data);

  std::shared_ptr<const dng_big_table_data> fData;

 private:
  virtual BigTableKind TableKind() const = 0;
  virtual std::shared_ptr<const dng_big_table_data> ReadData(dng_stream& stream) const = 0;

  dng_fingerprint fFingerprint;
  double fAmount = 1;
  bool fMissing = false;
};

/// Where tables are kept apart from the settings that name them. This one keeps none, so that all are embedded.
class dng_big_table_storage {
 public:
  virtual ~dng_big_table_storage() = default;

  virtual bool ReadTable(dng_big_table& /*table*/, const dng_fingerprint& /*fingerprint*/) { return false; }
  /// True when the table need not be embedded.
  virtual bool WriteTable(const dng_big_table& /*table*/, const dng_fingerprint& /*fingerprint*/) { return false; }
  virtual void MissingTable(const dng_fingerprint& /*fingerprint*/) {}
};
