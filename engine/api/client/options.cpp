/*
 * Reads option files line by line into one map of keys to numbers or texts, and answers lookups
 * from it. Init only picks the files and the symbols; nothing is parsed until Refresh, which reads
 * the files in order and then applies the defines, so a later file beats an earlier one and a
 * define beats them all. The public methods defined here take fMutex, apart from GetInt, which
 * goes through Find. The private ones run with it held, so they must not call a method that locks
 * it again.
 */
#include "api/client/options.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "foundation/core/errors.h"
#include "foundation/platform/log.h"
#include "foundation/streams/stream.h"
#include "foundation/text/ascii.h"
#include "foundation/text/numbers.h"

namespace {

constexpr size_t kMaxFiles = 3;

int32_t NumberOf(std::string_view text) {
  if (!SkipPrefix(text, "0x")) return LeadingNumber<int32_t>(text).value_or(0);
  // Stays 0 when the digits are missing or do not fit 32 bits. Going through unsigned lets
  // 0xFFFFFFFF become -1.
  uint32_t bits = 0;
  std::from_chars(text.data(), text.data() + text.size(), bits, 16);
  return static_cast<int32_t>(bits);
}

fq_options::Value ValueOf(std::string_view text) {
  if (!SkipPrefix(text, "\"")) return NumberOf(text);
  // A text without its closing quote is accepted as it stands.
  if (text.ends_with('"')) text.remove_suffix(1);
  return std::string(text);
}

/// Takes the text before the first of the separators off the front, and leaves the separator.
std::string_view TakeUntil(std::string_view& text, std::string_view separators) {
  // With no separator the search gives npos, which min turns into the whole length.
  const size_t length = std::min(text.find_first_of(separators), text.size());
  // The remainder is computed before the exchange, so "a=b" cut at "=" returns "a" and leaves
  // "=b".
  return std::exchange(text, text.substr(length)).substr(0, length);
}

std::string_view TakeLine(std::string_view& text) {
  const std::string_view line = TakeUntil(text, "\r\n");
  // Takes "\r\n" as one line end and also either character alone, which keeps the line numbers of
  // the messages right.
  SkipPrefix(text, "\r");
  SkipPrefix(text, "\n");
  return line;
}

std::optional<std::string> ContentOf(const zv_file& file) {
  try {
    const auto stream = file.Open();
    return stream->GetText(stream->Length());
  } catch (const dng_exception&) {
    // ParseFile takes this as an empty file, so the keys read from it earlier keep their values.
    return std::nullopt;
  }
}

[[noreturn]] void ThrowBadlyFormatted(std::string_view problem, uint32_t line) {
  ThrowProgramError("badly formatted options file, " + std::string(problem) + " at line " + FormatInteger(line));
}

}  // namespace

bool fq_options::Init(const zv_directory& folder, std::string_view identity, std::span<const std::string> defines) {
  const std::lock_guard lock(fMutex);
  fDefines.assign(defines.begin(), defines.end());
  fSlots.clear();
  for (const dng_string& name : folder.List().files) {
    if (name.StartsWith("FQOPTIONS") && name.EndsWith(".TXT") && fSlots.size() < kMaxFiles) {
      fSlots.push_back({folder.MakeFile(name)});
    }
  }
  if (fSlots.empty()) return false;

  fIdentity = identity;
  // The names that an `if` line finds true: `if 1` is active, `if !1` is not, and an unknown name
  // counts as false.
  fSymbols = {"1", "q" + fIdentity, "qWinOS", "qWinRT", "q64Bit", "qRelease", "qShip"};
  return true;
}

void fq_options::Refresh(bool force) {
  const std::lock_guard lock(fMutex);
  bool anyPresent = false;
  bool anyChanged = force;
  for (Slot& slot : fSlots) {
    // A file that is gone keeps its old stamp, so its absence alone causes no new reading.
    if (!FileExists(slot.file.Path())) continue;
    anyPresent = true;
    const int64_t stamp = slot.file.ModificationTime();
    // Uses |= rather than || so that every stamp is updated even after a change was found;
    // otherwise the next call would read again for nothing.
    anyChanged |= std::exchange(slot.stamp, stamp) != stamp;
  }
  if (!anyPresent || !anyChanged) return;

  // One changed file means reading all, since a key in it may be overridden by a later one.
  for (const Slot& slot : fSlots) ParseFile(slot.file);
  for (const std::string& define : fDefines) ApplyDefine(define);
  ++fGeneration;
}

void fq_options::ParseFile(const zv_file& file) {
  struct Block {
    bool isActive;
    uint32_t line;
  };
  // The bottom entry stands for the file outside any block, so back() is valid throughout and a
  // size of 1 means nothing is open.
  std::vector<Block> blocks = {{true, 0}};

  const std::string content = ContentOf(file).value_or("");
  std::string_view text = content;
  for (uint32_t line = 1; !text.empty(); ++line) {
    std::string_view rest = TrimWhiteSpace(TakeLine(text));
    if (rest.empty() || rest.starts_with('#')) continue;
    const std::string_view word = TakeUntil(rest, " \t");
    rest = TrimWhiteSpace(rest);

    // Block words are handled even inside an inactive block; otherwise a nested endif would close
    // the outer one.
    if (word == "endif" || word == "end" || word == "fi") {
      if (blocks.size() == 1) ThrowBadlyFormatted(" unmatched endif/end/fi", line);
      blocks.pop_back();
    } else if (word == "if") {
      const bool isNegated = SkipPrefix(rest, "!");
      // A block is active only inside an active one. With "qShip" known, `if !qShip` compares true
      // with true and is inactive.
      blocks.push_back({blocks.back().isActive && fSymbols.contains(rest) != isNegated, line});
    } else if (blocks.back().isActive) {
      Set(word, ValueOf(rest));
    }
  }
  if (blocks.size() > 1) ThrowBadlyFormatted("unterminated if block", blocks.back().line);
}

void fq_options::ApplyDefine(std::string_view define) {
  if (!SkipPrefix(define, "-D")) return;
  std::string_view value = TakeUntil(define, " \t");
  const std::string key(TakeUntil(value, "="));
  // "-Dkey" and "-Dkey=" are ignored.
  if (!SkipPrefix(value, "=") || value.empty()) return;
  // A single letter makes the value a text: "-Dsize=12" stores a number, "-Dmode=fast" a text.
  Set(key, std::ranges::any_of(value, IsLetter) ? Value(std::string(value)) : Value(NumberOf(value)));
}

void fq_options::Set(std::string_view key, Value value) {
  // Looked up before the insertion, so the line that turns logging on is not itself logged, but
  // the one that turns it off is.
  const auto shows = fValues.find(std::string_view("showLoadingOptions"));
  if (shows != fValues.end() && shows->second != Value(0)) {
    const auto* number = std::get_if<int32_t>(&value);
    const std::string shown = number ? FormatInteger(*number) : "\"" + std::get<std::string>(value) + "\"";
    LogPrintf("Option %.*s: %s\n", int(key.size()), key.data(), shown.c_str());
  }
  fValues.insert_or_assign(std::string(key), std::move(value));
}

int32_t fq_options::Generation() const {
  const std::lock_guard lock(fMutex);
  return fGeneration;
}

std::optional<fq_options::Value> fq_options::Find(std::string_view key) const {
  const std::lock_guard lock(fMutex);
  const auto entry = fValues.find(key);
  // Returns a copy, because a Refresh on another thread may replace the entry once the lock is
  // released.
  return entry == fValues.end() ? std::nullopt : std::optional(entry->second);
}

int32_t fq_options::GetInt(std::string_view key) const {
  const Value value = Find(key).value_or(0);
  return std::holds_alternative<int32_t>(value) ? std::get<int32_t>(value) : 0;
}

std::string fq_options::Identity() const {
  const std::lock_guard lock(fMutex);
  return fIdentity;
}
