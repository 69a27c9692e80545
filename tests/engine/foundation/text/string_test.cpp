/*
 * Pins down how the engine's strings mend, convert, search, edit and order text, and which
 * translation a localized string picks. Edited() applies one edit to its own copy of a string and
 * hands back the result, so a case fits on one line. Bytes are spelled out as escapes where a case
 * needs text that is malformed or in another encoding.
 */
#include "foundation/text/string.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/text/local_string.h"

namespace {

using namespace std::string_view_literals;

template <class Edit>
std::string Edited(dng_string text, Edit edit) {
  edit(text);
  return text.Str();
}

TEST(String, MendsMalformedUTF8) {
  // clang-format off
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"é€😀", "é€😀"},
      {"A\xC3(B", "A\uFFFDB"},
      {"\x80x", "\uFFFDx"},
      {"x\xE2\x82", "x\uFFFD"},
      {"\xC0\xAF", "\uFFFD"},  // An overlong slash.
      {"\xE0\x82\xA9", "©"},
      {"\xF4\x90\x80\x80", "\uFFFD"},
      {"ab\0cd"sv, "ab"},
  };
  // clang-format on
  for (const auto& [input, expected] : cases) EXPECT_EQ(Edited({}, [&](auto& s) { s.SetUTF8(input); }), expected);
}

TEST(String, ConvertsUTF16) {
  dng_string text;
  text.SetUTF16(u"\uFEFFa€😀");
  EXPECT_EQ(text, "a€😀");
  EXPECT_TRUE(text.GetUTF16() == u"a€😀");
  // A byte-swapped mark turns the units after it around: 0x4100 is read as 0x0041, the letter A.
  text.SetUTF16(u"\xFFFE\x4100");
  EXPECT_EQ(text, "A");
  // A high surrogate with no partner is kept and written as three bytes of its own, not replaced.
  text.SetUTF16(u"\xD800");
  EXPECT_EQ(text, "\xED\xA0\x80");
}

TEST(String, ConvertsCodePages) {
  dng_string text;
  // These bytes are not valid UTF-8, so they are read in the system's code page, where 0x80 is the
  // euro sign.
  text.SetUTF8OrSystemChecked("\x80 caf\xE9 \x9F");
  EXPECT_EQ(text, "€ café Ÿ");
  text.SetUTF8OrSystemChecked("€é日");
  EXPECT_EQ(text.GetSystemEncoding(), "\x80\xE9?");
  // C6 FC and CB DC are pairs; FF starts none and the last C6 lacks its second byte, so both
  // become replacement characters.
  text.SetJIS("a\xC6\xFC\xFF\xCB\xDC\xC6");
  EXPECT_EQ(text, "a日\uFFFD本\uFFFD");
}

TEST(String, SearchesWithAndWithoutCase) {
  const dng_string text = "abcabc";
  EXPECT_EQ(text.Find("CA"), 2U);
  EXPECT_FALSE(text.Contains("CA", true));
  EXPECT_TRUE(text.StartsWith("AB") && text.EndsWith("BC") && text.Matches("ABCabc"));
  EXPECT_FALSE(text.StartsWith("abcabcd") || text.EndsWith("xabcabc") || text.Matches("abc"));
}

TEST(String, Edits) {
  EXPECT_EQ(Edited("aXbX", [](auto& s) { s.Replace("X", "YY"); }), "aYYbX");
  // The é takes the third and fourth bytes, so a cut after three would split it; it goes whole.
  EXPECT_EQ(Edited("abé", [](auto& s) { s.Truncate(3); }), "ab");
  EXPECT_EQ(Edited("a\r\nb\rc\n\rd\n\ne", [](auto& s) { s.SetLineEndings('|'); }), "a|b|c|d||e");
  EXPECT_EQ(Edited("a\tb\n\x01é", [](auto& s) { s.StripLowASCII(); }), "ab\né");
  // A run of other characters becomes a single comma, at the end too.
  EXPECT_EQ(Edited("51° 30.44'N", [](auto& s) { s.NormalizeAsNumberList(); }), "51,30.44,");
  EXPECT_EQ(Edited("   ", [](auto& s) { s.TrimLeadingBlanks(); }), "");
  EXPECT_EQ(Edited(" a\t  ", [](auto& s) { s.TrimTrailingBlanks(); }), " a\t");
  EXPECT_EQ(Edited("é_z", [](auto& s) { s.SetUppercase(); }), "é_Z");
  EXPECT_EQ(Edited("ab", [](auto& s) { s.Append(s); }), "abab");
}

TEST(String, SortsAsPeopleExpect) {
  const std::vector<dng_string> sorted = {"",      "_z",    "2",     "10",     "apple",  "Apple",
                                          "äpple", "Birch", "file9", "file09", "file10", "file123456789012345678901",
                                          "Łódź",  "lute",  "zebra", "аист",   "Бобр"};
  // Compares every pair in both orders, and each string with itself.
  for (size_t i = 0; i < sorted.size(); ++i) {
    for (size_t j = 0; j < sorted.size(); ++j) {
      EXPECT_EQ(sorted[i].Compare(sorted[j]), (i > j) - (i < j)) << sorted[i].Get() << ", " << sorted[j].Get();
    }
  }
  EXPECT_EQ(dng_string("Ａ１").Compare("A1"), 0);
  // Without the ordering by number, the digit 1 simply comes before 9.
  EXPECT_EQ(dng_string("file10").Compare("file9", false), -1);
}

TEST(LocalString, FallsBackFromRegionToLanguageToDefault) {
  dng_local_string text("Colour");
  text.AddTranslation("pt-PT", "Cor");
  text.AddTranslation("pt-BR", "Coloração");
  EXPECT_EQ(text.LocalText("PT-br"), "Coloração");
  EXPECT_EQ(text.LocalText("pt-AO"), "Cor");
  EXPECT_EQ(text.LocalText("de"), "Colour");
  EXPECT_EQ(text.LocalText(""), "Colour");
}

}  // namespace
