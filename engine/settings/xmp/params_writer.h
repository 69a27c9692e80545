#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "metadata/xmp/xmp.h"
#include "settings/text/structured_writer.h"
#include "settings/xmp/settings_xmp.h"

class dng_big_table;
class dng_piecewise_linear;
struct zv_tone_curve;

/// Writes a nested structure, or an array of them, in place of whatever its path held. Inside one, truth is in lower
/// case, reals have six decimals, and positive integers have a sign. It must outlive its scopes.
class zv_xmp_structured_writer final : public zv_structured_writer {
 public:
  zv_xmp_structured_writer(dng_xmp& xmp, std::string_view ns, std::string path);

  zv_structured_scope BeginArray(std::string_view name) override { return BeginStruct(name); }
  zv_structured_scope BeginArrayItem(uint32_t index) override;
  zv_structured_scope BeginStruct(std::string_view name) override;

  void SetString(std::string_view name, std::string_view text) override;
  void SetLocalizedString(std::string_view name, const dng_local_string& text) override;
  void SetStringList(std::string_view name, const dng_string_list& list, bool unordered) override;
  void SetReal(std::string_view name, double value) override;
  void SetInteger(std::string_view name, int32_t value) override;
  void SetBoolean(std::string_view name, bool value) override;

 private:
  class Level;

  std::string FieldPath(std::string_view name) const;

  dng_xmp& fXMP;
  std::string_view fNamespace;
  std::string fPath;
};

/// Writes keys at the top of the settings in a packet, or inside a structure. An empty list or a null fingerprint
/// removes its key.
class zv_params_writer {
 public:
  explicit zv_params_writer(dng_xmp& xmp, const zv_settings_location& location = {}) : fXMP(xmp), fLocation(location) {}

  zv_params_writer Struct(std::string_view key) const;
  zv_xmp_structured_writer Replace(std::string_view key) const { return {fXMP, fLocation.fNamespace, Path(key)}; }

  void Remove(std::string_view key) const;
  void SetString(std::string_view key, std::string_view text) const;
  void SetStringOrRemove(std::string_view key, std::string_view text) const;
  void SetLocalizedString(std::string_view key, const dng_local_string& text) const;
  void SetStringList(std::string_view key, const dng_string_list& list) const;
  void SetBoolean(std::string_view key, bool value) const;
  void Set_int32(std::string_view key, int32_t value, bool plus = false) const;
  void Set_uint32(std::string_view key, uint32_t value) const;
  void Set_real64(std::string_view key, double value, const dng_xmp_real_format& format = {}) const;
  void SetVersion(std::string_view key, uint32_t version) const;
  void SetFingerprint(std::string_view key, const dng_fingerprint& fingerprint) const;
  /// Nothing for fewer than two points.
  void SetPointList(std::string_view key, const dng_piecewise_linear& points) const;
  /// The valid channels only.
  void SetToneCurve(std::string_view key, const zv_tone_curve& curve) const;
  void SetBigTable(std::string_view key, const dng_big_table& table) const;

 private:
  std::string Path(std::string_view key) const { return std::string(fPrefix).append(key); }

  dng_xmp& fXMP;
  zv_settings_location fLocation;
  std::string fPrefix;
};

std::string JoinReals(std::initializer_list<double> numbers, std::string_view separator = " ", int decimals = 6);
