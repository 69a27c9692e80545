/*
 * Prints and scans lines of "key = value" fields. Each scan step goes through SkipKey, takes its
 * value from the front of the remaining text and reports to Finish, which counts the field or
 * stops the scan for good.
 */
#include "settings/text/field_lines.h"

#include <algorithm>

#include "foundation/text/ascii.h"

namespace {

bool SkipToken(std::string_view& text, std::string_view token) {
  text = TrimWhiteSpace(text);
  return SkipPrefix(text, token);
}

}  // namespace

zv_field_printer& zv_field_printer::Word(std::string_view key, std::string_view word) {
  if (!fText.empty()) fText += ", ";
  fText.append(key).append(" = ").append(word);
  return *this;
}

zv_field_scanner& zv_field_scanner::Word(std::string_view key, std::string& word) {
  return ScanRun(key, word, [](char c) { return !IsWhiteSpace(c); });
}

zv_field_scanner& zv_field_scanner::Letters(std::string_view key, std::string& word) {
  return ScanRun(key, word, IsLetter);
}

bool zv_field_scanner::SkipKey(std::string_view key) {
  // Evaluation order matters: a stopped scan consumes nothing more, and a comma is required only
  // after the first field. Text used up before a mismatch is not restored, as no later field is
  // read.
  fStopped = fStopped || (fCount > 0 && !SkipToken(fRest, ",")) || !SkipToken(fRest, key) || !SkipToken(fRest, "=");
  return !fStopped;
}

zv_field_scanner& zv_field_scanner::ScanRun(std::string_view key, std::string& word, bool (*belongs)(char)) {
  if (!SkipKey(key)) return *this;
  fRest = TrimWhiteSpace(fRest);
  const size_t length = std::find_if_not(fRest.begin(), fRest.end(), belongs) - fRest.begin();
  // An empty or overlong run stops the scan before the target is touched.
  if (length == 0 || length > kMaxWordLength) return Finish(false);
  word = fRest.substr(0, length);
  fRest.remove_prefix(length);
  return Finish(true);
}

zv_field_scanner& zv_field_scanner::Finish(bool matched) {
  fStopped = !matched;
  if (matched) ++fCount;
  return *this;
}
