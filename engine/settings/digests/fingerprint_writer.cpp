/*
 * Feeds a structure into an MD5 digest as it is written, keeping no text. A field enters as a tag
 * for its kind, then its name, then its content; a scope enters its closing tag when it is
 * destroyed. The order of the calls is therefore part of the result.
 */
#include "settings/digests/fingerprint_writer.h"

#include "foundation/text/local_string.h"
#include "settings/digests/stored_precision.h"

namespace {

// The numeric values enter the digest, so inserting or reordering tags changes the digests of
// content that has not changed.
enum class Tag : uint8_t {
  kArray,
  kArrayItem,
  kArrayEnd,
  kStruct,
  kStructEnd,
  kString,
  kStringList,
  kReal,
  kBoolean,
  kInteger,
  kFingerprint
};

class zv_fingerprint_structured_pop final : public zv_structured_pop {
 public:
  zv_fingerprint_structured_pop(dng_md5_printer& printer, Tag closing) : fPrinter(printer), fClosing(closing) {}
  // The closing tag marks where the contents end, so that a field inside a structure differs from
  // the same field after it.
  ~zv_fingerprint_structured_pop() override { fPrinter.ProcessValues(fClosing); }

 private:
  dng_md5_printer& fPrinter;
  Tag fClosing;
};

void AddField(dng_md5_printer& printer, Tag tag, std::string_view name, auto... values) {
  printer.ProcessValues(tag);
  printer.Process(name);
  printer.ProcessValues(values...);
}

zv_structured_scope Open(dng_md5_printer& printer, Tag opening, std::string_view name, Tag closing) {
  AddField(printer, opening, name);
  return std::make_unique<zv_fingerprint_structured_pop>(printer, closing);
}

}  // namespace

zv_structured_scope zv_fingerprint_structured_writer::BeginArray(std::string_view name) {
  return Open(fPrinter, Tag::kArray, name, Tag::kArrayEnd);
}

zv_structured_scope zv_fingerprint_structured_writer::BeginArrayItem(uint32_t) {
  // The index is left out, as the order of the calls already fixes an item's place.
  return Open(fPrinter, Tag::kArrayItem, "", Tag::kArrayEnd);
}

zv_structured_scope zv_fingerprint_structured_writer::BeginStruct(std::string_view name) {
  return Open(fPrinter, Tag::kStruct, name, Tag::kStructEnd);
}

void zv_fingerprint_structured_writer::SetString(std::string_view name, std::string_view text) {
  AddField(fPrinter, Tag::kString, name);
  fPrinter.Process(text);
}

void zv_fingerprint_structured_writer::SetLocalizedString(std::string_view name, const dng_local_string& text) {
  // The default text keeps the digest independent of the language in use.
  SetString(name, text.DefaultText());
}

void zv_fingerprint_structured_writer::SetStringList(std::string_view name, const dng_string_list& list,
                                                     bool unordered) {
  // The count goes ahead of the items, which shows where the list ends.
  AddField(fPrinter, Tag::kStringList, name, unordered, list.Count());
  for (const dng_string& item : list) fPrinter.Process(item.View());
}

void zv_fingerprint_structured_writer::SetReal(std::string_view name, double value) {
  AddField(fPrinter, Tag::kReal, name, AtStoredPrecision(value));
}

void zv_fingerprint_structured_writer::SetInteger(std::string_view name, int32_t value) {
  AddField(fPrinter, Tag::kInteger, name, value);
}

void zv_fingerprint_structured_writer::SetBoolean(std::string_view name, bool value) {
  AddField(fPrinter, Tag::kBoolean, name, value);
}

void zv_fingerprint_structured_writer::SetFingerprint(std::string_view name, const dng_fingerprint& fingerprint) {
  AddField(fPrinter, Tag::kFingerprint, name);
  fPrinter.Process(fingerprint);
}
