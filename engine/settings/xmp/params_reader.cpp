/*
 * Turns a key into a full XMP path and fetches the value there in the type asked for. A reader
 * holds a reference to the packet, a location and a path prefix; Struct and Item return new
 * readers with a longer prefix, so nested data is read with the same calls as the top level.
 * Points and curves are stored as lines of text, which the scanning functions take apart number by
 * number. The packet must outlive the readers made from it.
 */
#include "settings/xmp/params_reader.h"

#include <cmath>

#include "foundation/math/function_1d.h"
#include "foundation/text/ascii.h"
#include "foundation/text/local_string.h"
#include "foundation/text/numbers.h"
#include "metadata/xmp/xmp.h"
#include "settings/adjust/tone_curve.h"
#include "settings/tables/table_storage.h"

namespace {

/// Not valid unless the lines, up to the first that is no point, make a valid channel.
zv_tone_curve_channel ParseChannel(const dng_string_list& lines) {
  zv_tone_curve_channel channel;
  channel.Clear();
  for (std::string_view line : lines) {
    const int32_t input = ScanNumber<int32_t>(line).value_or(-1);
    // The scanners move `line` past what they read, so the order of the calls matters. "64, 80"
    // gives 64 and 80; "64" alone has no comma, so the output becomes -1 and the loop ends with
    // the earlier points kept.
    const int32_t output = SkipPrefix(line, ",") ? ScanNumber<int32_t>(line).value_or(-1) : -1;
    if (input < 0 || output < 0) break;
    // One point too many discards the whole channel instead of keeping a curve that is cut short.
    if (channel.Points().size() == zv_tone_curve_channel::kMaxPoints) {
      channel.Clear();
      break;
    }
    channel.Add(input, output);
  }
  return channel;
}

}  // namespace

size_t ScanReals(std::string_view text, std::span<double> numbers, std::string_view separator) {
  for (size_t count = 0; count < numbers.size(); ++count) {
    if (count > 0 && !SkipPrefix(text, separator)) return count;
    const auto number = ScanNumber<double>(text);
    // Numbers from `count` on keep what the caller put there, which lets ScanFloats recognise the
    // ones that were not stored. The bound is on the magnitude, so -2e6 ends the scan just as 2e6
    // does.
    if (!number || std::abs(*number) > zv_params_reader::kLargestReal) return count;
    numbers[count] = *number;
  }
  return numbers.size();
}

std::string FieldPrefix(std::string_view ns, std::string_view structPath) {
  // The field name is appended directly to this, with nothing in between. A namespace that has no
  // known prefix leaves the path ending in the slash.
  return std::string(structPath) + "/" + dng_xmp_wrapper::GetNamespacePrefix(ns).value_or(dng_string()).Str();
}

dng_big_table_storage& StorageOf(const zv_settings_location& location) {
  return location.fStorage ? *location.fStorage : zv_big_table_storage_default::Get();
}

zv_params_reader::zv_params_reader(const dng_xmp& xmp, const zv_settings_location& location)
    : fXMP(xmp), fLocation(location) {}

zv_params_reader zv_params_reader::Struct(std::string_view key) const {
  zv_params_reader inner(fXMP, fLocation);
  inner.fPrefix = FieldPrefix(fLocation.fNamespace, Path(key));
  return inner;
}

uint32_t zv_params_reader::CountItems(std::string_view key) const {
  return fXMP.CountArrayItems(fLocation.fNamespace, Path(key));
}

zv_params_reader zv_params_reader::Item(std::string_view key, uint32_t index) const {
  // Item("AreaModels", 2) reads fields whose paths start with "AreaModels[2]/".
  return Struct(std::string(key) + "[" + FormatInteger(index) + "]");
}

bool zv_params_reader::Exists(std::string_view key) const { return fXMP.Exists(fLocation.fNamespace, Path(key)); }

std::optional<dng_string> zv_params_reader::GetString(std::string_view key) const {
  return fXMP.GetString(fLocation.fNamespace, Path(key));
}

std::optional<dng_local_string> zv_params_reader::GetLocalizedString(std::string_view key) const {
  const std::optional<dng_string> simple = GetString(key);
  if (simple && simple->NotEmpty()) return dng_local_string(*simple);
  dng_local_string text;
  // An empty simple text still gives an empty value when there is no language alternative, so that
  // a key that is present can be told from one that is missing.
  if (fXMP.GetLocalizedString(fLocation.fNamespace, Path(key), text) || simple) return text;
  return std::nullopt;
}

dng_string_list zv_params_reader::GetStringList(std::string_view key) const {
  return fXMP.GetStringList(fLocation.fNamespace, Path(key));
}

std::optional<bool> zv_params_reader::GetBoolean(std::string_view key) const {
  return fXMP.GetBoolean(fLocation.fNamespace, Path(key));
}

std::optional<int32_t> zv_params_reader::Get_int32(std::string_view key) const {
  return fXMP.Get_int32(fLocation.fNamespace, Path(key));
}

std::optional<uint32_t> zv_params_reader::Get_uint32(std::string_view key) const {
  return fXMP.Get_uint32(fLocation.fNamespace, Path(key));
}

std::optional<double> zv_params_reader::Get_real64(std::string_view key) const {
  return GetRealInRange(key, -kLargestReal, kLargestReal);
}

std::optional<double> zv_params_reader::GetRealInRange(std::string_view key, double minimum, double maximum) const {
  const std::optional<double> value = fXMP.GetReal64(fLocation.fNamespace, Path(key));
  // A value outside the range is dropped, not clamped. NaN fails both comparisons and is dropped
  // too.
  return value && *value >= minimum && *value <= maximum ? value : std::nullopt;
}

std::optional<dng_fingerprint> zv_params_reader::GetFingerprint(std::string_view key) const {
  return fXMP.GetFingerprint(fLocation.fNamespace, Path(key));
}

std::optional<dng_piecewise_linear> zv_params_reader::GetPointList(std::string_view key) const {
  dng_piecewise_linear points;
  for (const dng_string& line : GetStringList(key)) {
    double point[2];
    if (ScanReals(line, point, ",") < 2) break;
    points.Add(point[0], point[1]);
  }
  return points.X().size() >= 2 ? std::optional(points) : std::nullopt;
}

void zv_params_reader::GetToneCurve(std::string_view key, zv_tone_curve& curve) const {
  zv_tone_curve stored;
  for (uint32_t channel = 0; channel < zv_tone_curve::kChannelCount; ++channel) {
    // The same index picks the suffix and the channel, so kCurveChannelSuffixes must keep the
    // order of fChannels. SetToneCurve relies on this as well.
    stored.fChannels[channel] = ParseChannel(GetStringList(std::string(key) + kCurveChannelSuffixes[channel]));
  }

  if (curve.IsValid()) {
    const zv_tone_curve_channel& master = stored.fChannels[zv_tone_curve::kMaster];
    // With a master and a red channel but no green or blue one, `stored` is not complete: the
    // result is the master alone, and the red channel is dropped.
    if (master.IsValid()) curve = stored.IsValid() ? stored : zv_tone_curve{{master}};
    return;
  }
  for (uint32_t channel = 0; channel < zv_tone_curve::kChannelCount; ++channel) {
    if (stored.fChannels[channel].IsValid()) curve.fChannels[channel] = stored.fChannels[channel];
  }
}

bool zv_params_reader::GetBigTable(std::string_view key, dng_big_table& table) const {
  try {
    return table.ReadFromXMP(fXMP, fLocation.fNamespace, Path(key), StorageOf(fLocation));
  } catch (const dng_exception& error) {
    // Bad data counts as a missing table, but other errors, such as a lack of memory, must still
    // reach the caller.
    if (error.ErrorCode() != kErrorBadFormat) throw;
    table.SetMissing();
    return false;
  }
}
