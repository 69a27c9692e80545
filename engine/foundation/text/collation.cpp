/*
 * Compares texts by building a sort key for each and comparing the keys. The text is decoded and
 * its full-width forms narrowed, then each character, or each run of digits when these count as
 * numbers, adds to the three levels of the key. A later level matters only when the earlier ones
 * are equal throughout.
 */
#include "foundation/text/collation.h"

#include <compare>
#include <string>

#include "foundation/text/ascii.h"
#include "foundation/text/unicode.h"

namespace {

// The plain letter under each character from U+00C0 to U+017F, in its case.
constexpr char32_t kFirstAccented = 0xC0;
// Indexed by character minus 0xC0: U+00E9 is entry 41, an "e". The multiplication and division
// signs map to "*" and "/".
constexpr std::string_view kPlainLetters =
    "AAAAAAACEEEEIIIIDNOOOOO*OUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

// Weights that keep the three classes of characters apart.
constexpr char32_t kDigitWeight = 0x100;
// '_' stays 0x5F, '7' becomes 0x137 and 'a' becomes 0x261, so they sort in that order.
constexpr char32_t kLetterWeight = 0x200;

/// The levels are compared in order of declaration.
struct SortKey {
  std::u32string letters;
  std::u32string accents;
  std::u32string cases;

  auto operator<=>(const SortKey&) const = default;
};

char32_t Narrowed(char32_t c) {
  if (c == U'\u3000') return ' ';
  // U+FF21, the full-width "A", lies 0x20 after U+FF01 and so becomes '!' + 0x20, which is 'A'.
  return c >= U'\uFF01' && c <= U'\uFF5E' ? c - U'\uFF01' + '!' : c;
}

char32_t WithoutAccent(char32_t c) {
  // Characters below U+00C0 wrap to large numbers and fail the same test as those beyond the
  // table.
  return c - kFirstAccented < kPlainLetters.size() ? kPlainLetters[c - kFirstAccented] : c;
}

/// Knows ASCII, Latin-1, Greek and Cyrillic.
char32_t Lowercase(char32_t c) {
  const auto within = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
  if (within('A', 'Z') || within(0xC0, 0xDE) || within(0x391, 0x3A9) || within(0x410, 0x42F)) return c + 0x20;
  return within(0x400, 0x40F) ? c + 0x50 : c;
}

void AddCharacter(SortKey& key, char32_t c) {
  const char32_t plain = WithoutAccent(c);
  const char32_t lower = Lowercase(plain);
  const bool isASCII = lower < 0x80;
  const bool isLetter = isASCII ? IsLetter(lower) : lower >= kFirstAccented;
  key.letters += static_cast<char32_t>(lower + (isLetter                    ? kLetterWeight
                                                : isASCII && IsDigit(lower) ? kDigitWeight
                                                                            : 0));
  // U+00C9 adds the weight of "e" to the letters, U+00E9 here and 1 to the cases. Its small form
  // differs only in the last, where 0 puts it first.
  key.accents += plain == c ? U'\0' : Lowercase(c);
  key.cases += lower == plain ? U'\0' : U'\1';
}

/// Of two numbers without leading zeros the shorter is the smaller, so the length goes first.
void AddNumber(SortKey& key, std::u32string_view digits) {
  // For a number made of zeros alone the search finds nothing, and the minimum makes all its
  // digits count as zeros.
  const size_t zeros = std::min(digits.find_first_not_of(U'0'), digits.size());
  key.letters += kDigitWeight;
  // "9" gives length 1 and "10" gives length 2, so 9 sorts first although its digit is larger.
  key.letters += static_cast<char32_t>(digits.size() - zeros);
  key.letters += digits.substr(zeros);
  // Leading zeros matter only as a last resort: "7" comes before "007".
  key.cases += static_cast<char32_t>(zeros);
}

SortKey MakeSortKey(std::string_view text, bool digitsAsNumbers) {
  std::u32string characters;
  while (!text.empty()) characters += Narrowed(TakeUTF8(text).value_or(kReplacementCharacter));

  SortKey key;
  for (std::u32string_view rest = characters; !rest.empty();) {
    // If digits run to the end, the search returns npos and substr takes everything that is left.
    const auto digits = rest.substr(0, digitsAsNumbers ? rest.find_first_not_of(U"0123456789") : 0);
    if (digits.empty()) {
      AddCharacter(key, rest.front());
      rest.remove_prefix(1);
    } else {
      AddNumber(key, digits);
      rest.remove_prefix(digits.size());
    }
  }
  return key;
}

}  // namespace

int CollateUTF8(std::string_view a, std::string_view b, bool digitsAsNumbers) {
  const auto order = MakeSortKey(a, digitsAsNumbers) <=> MakeSortKey(b, digitsAsNumbers);
  return (order > 0) - (order < 0);
}
