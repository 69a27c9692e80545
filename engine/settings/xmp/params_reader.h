#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/core/errors.h"
#include "foundation/core/fingerprint.h"
#include "foundation/text/string.h"
#include "settings/xmp/settings_xmp.h"

class dng_big_table;
class dng_local_string;
class dng_piecewise_linear;
struct zv_tone_curve;

/// Reads the keys at one level of the settings in a packet: the top, a structure, or an item of an array. A key that is
/// missing, or is not of the type asked for, gives nothing; so does every key of a level that does not exist.
class zv_params_reader {
 public:
  /// No stored real comes near this, so a larger one is damage. What is left is safe to narrow and to round.
  static constexpr double kLargestReal = 1e6;

  explicit zv_params_reader(const dng_xmp& xmp, const zv_settings_location& location = {});

  zv_params_reader Struct(std::string_view key) const;
  uint32_t CountItems(std::string_view key) const;
  /// Items count from 1.
  zv_params_reader Item(std::string_view key, uint32_t index) const;

  bool Exists(std::string_view key) const;
  std::optional<dng_string> GetString(std::string_view key) const;
  /// A language alternative, or a simple text.
  std::optional<dng_local_string> GetLocalizedString(std::string_view key) const;
  dng_string_list GetStringList(std::string_view key) const;
  std::optional<bool> GetBoolean(std::string_view key) const;
  std::optional<int32_t> Get_int32(std::string_view key) const;
  std::optional<uint32_t> Get_uint32(std::string_view key) const;
  std::optional<double> Get_real64(std::string_view key) const;
  std::optional<double> GetRealInRange(std::string_view key, double minimum, double maximum) const;
  std::optional<dng_fingerprint> GetFingerprint(std::string_view key) const;
  /// At least two points.
  std::optional<dng_piecewise_linear> GetPointList(std::string_view key) const;

  /// A curve that is complete stays so: it is replaced only if there is a master channel, and takes the colour channels
  /// only all together. Any other takes whichever channels there are.
  void GetToneCurve(std::string_view key, zv_tone_curve& curve) const;
  /// Marks the table missing when the key names one that cannot be found.
  bool GetBigTable(std::string_view key, dng_big_table& table) const;

 private:
  std::string Path(std::string_view key) const { return std::string(fPrefix).append(key); }

  const dng_xmp& fXMP;
  zv_settings_location fLocation;
  std::string fPrefix;
};

/// Fills the numbers from the front of the text, and returns how many there were. White space may come between them,
/// and the separator must if one is given.
size_t ScanReals(std::string_view text, std::span<double> numbers, std::string_view separator = {});

/// What the paths of a structure's fields begin with.
std::string FieldPrefix(std::string_view ns, std::string_view structPath);

dng_big_table_storage& StorageOf(const zv_settings_location& location);

/// What each channel adds to the key of a tone curve.
inline constexpr const char* kCurveChannelSuffixes[] = {"", "Red", "Green", "Blue"};

/// Leaves the target alone when there is no value.
template <class Target, class Value>
void AssignIfPresent(Target& target, const std::optional<Value>& value) {
  if (value) target = static_cast<Target>(*value);
}

/// Raises kErrorBadFormat when there is no value.
template <class T>
T Required(const std::optional<T>& value, const char* complaint) {
  RequireFormat(value.has_value(), complaint);
  return *value;
}
