/*
 * Implements a string class that holds its text as UTF-8 in fText, and the insertion for a list of
 * such strings. The setters convert from other encodings and cut their input at the first zero
 * character. Set and Append take the bytes as they are, while SetUTF8 replaces invalid sequences.
 * Lengths, offsets and limits count bytes, not characters, and case is ignored or changed for
 * ASCII letters alone.
 */
#include "foundation/text/string.h"

#include <algorithm>

#include "foundation/core/byte_order.h"
#include "foundation/core/errors.h"
#include "foundation/text/ascii.h"
#include "foundation/text/code_page.h"
#include "foundation/text/collation.h"
#include "foundation/text/unicode.h"

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

template <class Char>
std::basic_string_view<Char> BeforeZero(std::basic_string_view<Char> text) {
  return text.substr(0, text.find(Char{}));
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

void dng_string::Set(std::string_view text) { fText = BeforeZero(text); }

void dng_string::Append(std::string_view text) { fText += BeforeZero(text); }

void dng_string::SetUTF8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  // The result is built apart from fText, so the old text stays intact while the new one is read.
  for (text = BeforeZero(text); !text.empty();) AppendUTF8(valid, TakeUTF8(text).value_or(kReplacementCharacter));
  fText = std::move(valid);
}

void dng_string::SetUTF16(std::u16string_view text) {
  std::u16string units(BeforeZero(text));
  // A swapped mark shows that the text has the other byte order. Swapping every unit also turns
  // the mark into its normal form, which the next line then removes.
  if (units.starts_with(ByteSwap(kByteOrderMark))) std::ranges::transform(units, units.begin(), ByteSwap<char16_t>);
  if (units.starts_with(kByteOrderMark)) units.erase(0, 1);
  fText = UTF16ToUTF8(units);
}

void dng_string::SetCodePage(std::string_view text, CodePage page) {
  text = BeforeZero(text);
  // ASCII bytes mean the same in both pages, so such text needs no converter. The colons select
  // the free function rather than the member of that name.
  if (::IsASCII(text)) {
    fText = text;
  } else {
    fText = page == CodePage::kJapanese ? JapaneseEUCToUTF8(text) : Windows1252ToUTF8(text);
  }
}

void dng_string::SetUTF8OrSystemChecked(std::string_view text) {
  // The test covers just the part before the first zero, because the rest is dropped in either
  // case.
  if (IsValidUTF8(BeforeZero(text))) {
    SetUTF8(text);
  } else {
    SetSystemEncoding(text);
  }
}

std::u16string dng_string::GetUTF16() const { return UTF8ToUTF16(fText); }

std::string dng_string::GetSystemEncoding() const { return UTF8ToWindows1252(fText); }

uint32_t dng_string::Length() const {
  // This must come before the cast, which would silently drop the upper bits.
  Require(fText.size() <= UINT32_MAX, "A text is too long");
  return static_cast<uint32_t>(fText.size());
}

bool dng_string::IsASCII() const { return ::IsASCII(fText); }

bool dng_string::Matches(std::string_view text, bool caseSensitive) const {
  return MatchesCString(fText, text, caseSensitive);
}

bool dng_string::StartsWith(std::string_view text, bool caseSensitive) const {
  // If this text is shorter than the prefix, substr returns what there is and the lengths differ,
  // so the answer is false.
  return MatchesCString(View().substr(0, text.size()), text, caseSensitive);
}

bool dng_string::EndsWith(std::string_view text, bool caseSensitive) const {
  // The size test must come first, or the subtraction would wrap.
  return text.size() <= fText.size() && MatchesCString(View().substr(fText.size() - text.size()), text, caseSensitive);
}

std::optional<uint32_t> dng_string::Find(std::string_view text, bool caseSensitive) const {
  const size_t length = Length();
  // An empty search text is found at offset 0, and one longer than this text never enters the
  // loop.
  for (uint32_t offset = 0; offset + text.size() <= length; ++offset) {
    if (MatchesCString(View().substr(offset, text.size()), text, caseSensitive)) return offset;
  }
  return std::nullopt;
}

int dng_string::Compare(const dng_string& other, bool digitsAsNumbers) const {
  return CollateUTF8(fText, other.fText, digitsAsNumbers);
}

bool dng_string::Replace(std::string_view oldText, std::string_view newText, bool caseSensitive) {
  const auto offset = Find(oldText, caseSensitive);
  if (!offset) return false;
  // Reached with an empty text only if oldText is empty too, since Find reports nothing else
  // there.
  Require(NotEmpty(), "An empty text cannot be replaced");
  fText.replace(*offset, oldText.size(), BeforeZero(newText));
  return true;
}

void dng_string::ReplaceChars(char oldChar, char newChar) {
  std::ranges::replace(fText, oldChar, newChar);
  // If newChar is zero, the text now ends at the first replaced character: replacing ';' in "a;b"
  // leaves "a".
  fText.resize(BeforeZero(View()).size());
}

bool dng_string::TrimLeading(std::string_view prefix, bool caseSensitive) {
  if (!StartsWith(prefix, caseSensitive)) return false;
  fText.erase(0, prefix.size());
  return true;
}

bool dng_string::TrimLeadingBlanks() {
  if (!fText.starts_with(' ')) return false;
  // When there is nothing but blanks the search returns npos, and erase removes everything.
  fText.erase(0, fText.find_first_not_of(' '));
  return true;
}

bool dng_string::TrimTrailingBlanks() {
  if (!fText.ends_with(' ')) return false;
  // When there is nothing but blanks, npos + 1 wraps to 0 and the whole text goes.
  fText.erase(fText.find_last_not_of(' ') + 1);
  return true;
}

void dng_string::SetLineEndings(char ending) {
  std::string result;
  for (size_t i = 0; i < fText.size(); ++i) {
    if (!IsLineEnd(fText[i])) {
      result += fText[i];
      continue;
    }
    // A CR and LF in either order count as one line end, two equal characters as two. At the last
    // character, i + 1 reads the terminating zero, which std::string allows.
    if (IsLineEnd(fText[i + 1]) && fText[i + 1] != fText[i]) ++i;
    // A zero as the ending removes the line ends altogether.
    if (ending != '\0') result += ending;
  }
  fText = std::move(result);
}

void dng_string::StripLowASCII() {
  // Without the cast, the bytes of non-ASCII characters would be negative where char is signed,
  // and would be erased too.
  std::erase_if(fText, [](char c) { return static_cast<uint8_t>(c) < ' ' && !IsLineEnd(c); });
}

void dng_string::SetLowercase() { std::ranges::transform(fText, fText.begin(), ToLower); }

void dng_string::SetUppercase() { std::ranges::transform(fText, fText.begin(), ToUpper); }

void dng_string::Truncate(uint32_t maxBytes) {
  // Past this test fText[maxBytes] exists and is the first byte to go. If it continues a
  // character, the cut moves back to the start of that character: "a" and a two-byte letter, cut
  // at 2, leave "a".
  if (fText.size() <= maxBytes) return;
  while (maxBytes > 0 && IsUTF8Continuation(fText[maxBytes])) --maxBytes;
  fText.resize(maxBytes);
}

void dng_string::NormalizeAsNumberList() {
  constexpr std::u32string_view kNumberCharacters = U"0123456789+-.Ee";
  std::string result;
  for (std::string_view rest = fText; !rest.empty();) {
    const char32_t character = TakeUTF8(rest).value_or(kReplacementCharacter);
    if (kNumberCharacters.find(character) != std::u32string_view::npos) {
      result += static_cast<char>(character);
    } else if (!result.ends_with(',')) {
      // A run of other characters becomes one comma, so "1.5; 2" gives "1.5,2". A run at the start
      // or end leaves a comma there too.
      result += ',';
    }
  }
  fText = std::move(result);
}

void dng_string_list::Insert(uint32_t index, std::string_view text) {
  // An index equal to the count appends.
  Require(index <= Count());
  fItems.insert(fItems.begin() + index, dng_string(text));
}
