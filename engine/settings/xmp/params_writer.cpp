/*
 * Puts typed values into a packet under paths built with the same FieldPrefix that reading uses,
 * so both sides agree on where a field is. There are two ways to write: zv_params_writer sets
 * single keys and leaves their neighbours alone, while zv_xmp_structured_writer first clears its
 * path and then fills it as scopes open and close. The latter has one path string as its cursor: a
 * scope extends it, and the end of the scope puts it back, so scopes have to end innermost first.
 */
#include "settings/xmp/params_writer.h"

#include <utility>

#include "foundation/math/function_1d.h"
#include "foundation/text/numbers.h"
#include "settings/adjust/tone_curve.h"
#include "settings/tables/big_table.h"
#include "settings/xmp/params_reader.h"

/// Takes the writer to another path while it lasts.
class zv_xmp_structured_writer::Level final : public zv_structured_pop {
 public:
  // `inner` is taken by value, so it is already complete when the path it was built from is
  // replaced.
  Level(std::string& path, std::string inner) : fPath(path), fOuter(std::exchange(path, std::move(inner))) {}
  // Puts siblings back on the right level. If an outer scope ended before an inner one, the inner
  // one would afterwards restore a path that is no longer current.
  ~Level() override { fPath = std::move(fOuter); }

 private:
  std::string& fPath;
  std::string fOuter;
};

zv_xmp_structured_writer::zv_xmp_structured_writer(dng_xmp& xmp, std::string_view ns, std::string path)
    : fXMP(xmp), fNamespace(ns), fPath(std::move(path)) {
  // Old content has to go first: BeginArrayItem appends, so new items would otherwise land behind
  // the old ones while their indexes named the old. It also means that a writer that sets nothing
  // still erases the key.
  fXMP.Remove(fNamespace, fPath);
}

std::string zv_xmp_structured_writer::FieldPath(std::string_view name) const {
  return FieldPrefix(fNamespace, fPath).append(name);
}

zv_structured_scope zv_xmp_structured_writer::BeginArrayItem(uint32_t index) {
  // The item must exist before its fields can be set. `index` has to be the place of the item just
  // appended, counting from 1, so the second call for an array passes 2.
  fXMP.AppendArrayItem(fNamespace, fPath, std::nullopt);
  return std::make_unique<Level>(fPath, fPath + "[" + FormatInteger(index) + "]");
}

zv_structured_scope zv_xmp_structured_writer::BeginStruct(std::string_view name) {
  // Moves the path and writes nothing, so a structure or an array in which nothing is set leaves
  // no trace in the packet.
  return std::make_unique<Level>(fPath, FieldPath(name));
}

void zv_xmp_structured_writer::SetString(std::string_view name, std::string_view text) {
  fXMP.SetString(fNamespace, FieldPath(name), dng_string(text));
}

void zv_xmp_structured_writer::SetLocalizedString(std::string_view name, const dng_local_string& text) {
  fXMP.SetLocalizedString(fNamespace, FieldPath(name), text);
}

void zv_xmp_structured_writer::SetStringList(std::string_view name, const dng_string_list& list, bool unordered) {
  fXMP.SetStringList(fNamespace, FieldPath(name), list, unordered ? dng_xmp_array::kBag : dng_xmp_array::kSequence);
}

void zv_xmp_structured_writer::SetReal(std::string_view name, double value) {
  // Without trimming, the zeros at the end stay: 0.5 is written as 0.500000.
  fXMP.Set_real64(fNamespace, FieldPath(name), value, {.fTrim = false});
}

void zv_xmp_structured_writer::SetInteger(std::string_view name, int32_t value) {
  fXMP.Set_int32(fNamespace, FieldPath(name), value, /*usePlus=*/true);
}

void zv_xmp_structured_writer::SetBoolean(std::string_view name, bool value) {
  // Written as plain text and not with the packet's SetBoolean, because the spelling inside a
  // structure is fixed.
  fXMP.Set(fNamespace, FieldPath(name), value ? "true" : "false");
}

zv_params_writer zv_params_writer::Struct(std::string_view key) const {
  zv_params_writer inner(fXMP, fLocation);
  // Unlike Replace, this removes nothing, so fields of the structure that are not set again keep
  // their old values.
  inner.fPrefix = FieldPrefix(fLocation.fNamespace, Path(key));
  return inner;
}

void zv_params_writer::Remove(std::string_view key) const { fXMP.Remove(fLocation.fNamespace, Path(key)); }

void zv_params_writer::SetString(std::string_view key, std::string_view text) const {
  fXMP.SetString(fLocation.fNamespace, Path(key), dng_string(text));
}

void zv_params_writer::SetStringOrRemove(std::string_view key, std::string_view text) const {
  text.empty() ? Remove(key) : SetString(key, text);
}

void zv_params_writer::SetLocalizedString(std::string_view key, const dng_local_string& text) const {
  fXMP.SetLocalizedString(fLocation.fNamespace, Path(key), text);
}

void zv_params_writer::SetStringList(std::string_view key, const dng_string_list& list) const {
  fXMP.SetStringList(fLocation.fNamespace, Path(key), list);
}

void zv_params_writer::SetBoolean(std::string_view key, bool value) const {
  fXMP.SetBoolean(fLocation.fNamespace, Path(key), value);
}

void zv_params_writer::Set_int32(std::string_view key, int32_t value, bool plus) const {
  fXMP.Set_int32(fLocation.fNamespace, Path(key), value, plus);
}

void zv_params_writer::Set_uint32(std::string_view key, uint32_t value) const {
  fXMP.Set_uint32(fLocation.fNamespace, Path(key), value);
}

void zv_params_writer::Set_real64(std::string_view key, double value, const dng_xmp_real_format& format) const {
  fXMP.Set_real64(fLocation.fNamespace, Path(key), value, format);
}

void zv_params_writer::SetVersion(std::string_view key, uint32_t version) const {
  fXMP.SetVersion(fLocation.fNamespace, Path(key), version);
}

void zv_params_writer::SetFingerprint(std::string_view key, const dng_fingerprint& fingerprint) const {
  fXMP.SetFingerprint(fLocation.fNamespace, Path(key), fingerprint);
}

void zv_params_writer::SetPointList(std::string_view key, const dng_piecewise_linear& points) const {
  dng_string_list lines;
  for (size_t i = 0; i < points.X().size(); ++i) lines.Append(JoinReals({points.X()[i], points.Y()[i]}, ", "));
  // Too few points leave an older list under the key as it was. Two points (0, 0) and (0.5, 1)
  // become "0.000000, 0.000000" and "0.500000, 1.000000", which GetPointList splits at the comma.
  if (lines.Count() >= 2) SetStringList(key, lines);
}

void zv_params_writer::SetToneCurve(std::string_view key, const zv_tone_curve& curve) const {
  for (uint32_t channel = 0; channel < zv_tone_curve::kChannelCount; ++channel) {
    // A channel that is skipped is not removed, so an earlier one under its key stays unless the
    // caller has cleared it, as WriteSettingsToXMP does with the whole namespace.
    if (!curve.fChannels[channel].IsValid()) continue;
    dng_string_list lines;
    for (const auto& [input, output] : curve.fChannels[channel].Points()) {
      lines.Append(FormatInteger(input) + ", " + FormatInteger(output));
    }
    SetStringList(std::string(key) + kCurveChannelSuffixes[channel], lines);
  }
}

void zv_params_writer::SetBigTable(std::string_view key, const dng_big_table& table) const {
  table.WriteToXMP(fXMP, fLocation.fNamespace, Path(key), StorageOf(fLocation));
}

std::string JoinReals(std::initializer_list<double> numbers, std::string_view separator, int decimals) {
  std::string text;
  for (const double number : numbers) {
    // The text is empty only before the first number, so the separator goes between numbers and
    // not in front. {0.5, 1} with the default arguments gives "0.500000 1.000000".
    if (!text.empty()) text += separator;
    text += FormatFixed(number, decimals);
  }
  return text;
}
