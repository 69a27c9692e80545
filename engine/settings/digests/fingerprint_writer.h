/*
 * A structured writer whose output is a fingerprint, so that code which describes a structure
 * through the common interface can also digest it. The caller writes the fields, lets the scopes
 * close and then takes the result.
 */
#pragma once

#include "foundation/core/fingerprint.h"
#include "settings/text/structured_writer.h"

/// Keeps only the digest of a structure. It must outlive its scopes.
class zv_fingerprint_structured_writer final : public zv_structured_writer {
 public:
  zv_structured_scope BeginArray(std::string_view name) override;
  zv_structured_scope BeginArrayItem(uint32_t index) override;
  zv_structured_scope BeginStruct(std::string_view name) override;

  void SetString(std::string_view name, std::string_view text) override;
  void SetLocalizedString(std::string_view name, const dng_local_string& text) override;
  void SetStringList(std::string_view name, const dng_string_list& list, bool unordered) override;
  void SetReal(std::string_view name, double value) override;
  void SetInteger(std::string_view name, int32_t value) override;
  void SetBoolean(std::string_view name, bool value) override;

  /// Stands for content whose digest is already known.
  void SetFingerprint(std::string_view name, const dng_fingerprint& fingerprint);

  // Take it after the scopes have closed, because their closing tags enter the digest only on
  // destruction.
  dng_fingerprint Result() { return fPrinter.Result(); }

 private:
  dng_md5_printer fPrinter;
};
