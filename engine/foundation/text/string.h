#pragma once

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class CodePage : uint32_t {
  kSystem = 1252,     ///< Western European Windows text, the usual meaning of untagged 8-bit metadata.
  kJapanese = 20932,  ///< EUC-JP.
};

/// The engine's text: UTF-8 without zero bytes. Every setter stops at the first zero of what it is given.
/// Searches ignore the case of ASCII letters unless told otherwise.
class dng_string {
 public:
  dng_string() = default;
  dng_string(const char* text) { Set(text); }
  explicit dng_string(std::string_view text) { Set(text); }

  /// Takes the bytes as they are. Null is the empty text.
  void Set(const char* text) { Set(text ? std::string_view(text) : std::string_view()); }
  void Set(std::string_view text);
  void Append(std::string_view text);
  void Clear() { fText.clear(); }

  /// Replaces malformed sequences.
  void SetUTF8(std::string_view text);
  /// Follows and drops a byte-order mark.
  void SetUTF16(std::u16string_view text);
  /// Leaves the string empty when the conversion is not available.
  void SetCodePage(std::string_view text, CodePage page);
  void SetSystemEncoding(std::string_view text) { SetCodePage(text, CodePage::kSystem); }
  void SetJIS(std::string_view text) { SetCodePage(text, CodePage::kJapanese); }
  /// For text of unknown encoding: UTF-8 if it is valid as such, otherwise the system code page.
  void SetUTF8OrSystemChecked(std::string_view text);

  const char* Get() const { return fText.c_str(); }
  std::string_view View() const { return fText; }
  const std::string& Str() const { return fText; }
  operator std::string_view() const { return fText; }

  std::u16string GetUTF16() const;
  /// Characters that the code page lacks become question marks.
  std::string GetSystemEncoding() const;

  /// In bytes.
  uint32_t Length() const;
  bool IsEmpty() const { return fText.empty(); }
  bool NotEmpty() const { return !fText.empty(); }
  bool IsASCII() const;

  bool Matches(std::string_view text, bool caseSensitive = false) const;
  bool StartsWith(std::string_view text, bool caseSensitive = false) const;
  bool EndsWith(std::string_view text, bool caseSensitive = false) const;
  bool Contains(std::string_view text, bool caseSensitive = false) const {
    return Find(text, caseSensitive).has_value();
  }
  /// The byte offset of the first match.
  std::optional<uint32_t> Find(std::string_view text, bool caseSensitive = false) const;

  /// -1, 0 or 1 in the order of a list shown to people: by letter first, then by accent, then by case.
  int Compare(const dng_string& other, bool digitsAsNumbers = true) const;

  /// Replaces the first occurrence only; false when there is none.
  bool Replace(std::string_view oldText, std::string_view newText, bool caseSensitive = true);
  void ReplaceChars(char oldChar, char newChar);

  /// These return whether anything was removed. Blanks are spaces only.
  bool TrimLeading(std::string_view prefix, bool caseSensitive = false);
  bool TrimLeadingBlanks();
  bool TrimTrailingBlanks();

  /// Replaces every CR, LF, CR LF and LF CR; a zero removes them.
  void SetLineEndings(char ending);
  /// Removes the control characters other than line ends.
  void StripLowASCII();
  void SetLowercase();
  void SetUppercase();
  /// Never splits a character.
  void Truncate(uint32_t maxBytes);
  /// Turns each run of characters that cannot be part of a number into one comma.
  void NormalizeAsNumberList();

  // By bytes.
  auto operator<=>(const dng_string&) const = default;
  bool operator==(const dng_string&) const = default;
  bool operator==(std::string_view text) const { return fText == text; }
  bool operator==(const char* text) const { return fText == text; }

 private:
  std::string fText;
};

class dng_string_list {
 public:
  dng_string_list() = default;
  dng_string_list(std::initializer_list<dng_string> items) : fItems(items) {}

  uint32_t Count() const { return static_cast<uint32_t>(fItems.size()); }
  bool IsEmpty() const { return fItems.empty(); }

  dng_string& operator[](uint32_t index) { return fItems[index]; }
  const dng_string& operator[](uint32_t index) const { return fItems[index]; }
  auto begin() { return fItems.begin(); }
  auto end() { return fItems.end(); }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }

  void Append(std::string_view text) { Insert(Count(), text); }
  void Insert(uint32_t index, std::string_view text);
  void Reserve(uint32_t count) { fItems.reserve(count); }
  void Clear() { fItems.clear(); }

  bool operator==(const dng_string_list&) const = default;

 private:
  std::vector<dng_string> fItems;
};
