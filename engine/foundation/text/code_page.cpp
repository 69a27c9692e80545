/*
 * Converts text between UTF-8 and two older encodings. Windows-1252 is handled one character at a
 * time, with one table serving both directions. EUC-JP goes through iconv into UTF-16 and from
 * there to UTF-8, with a converter opened and closed in each call.
 */
#include "foundation/text/code_page.h"

#include <iconv.h>

#include <cstdint>

#include "foundation/text/unicode.h"

namespace {

// Where Windows-1252 departs from Latin-1. Its five unassigned bytes stand for themselves.
constexpr uint8_t kFirstSpecialByte = 0x80;
// The entry at index i belongs to byte 0x80 + i, so the order matters: 0x80 gives U+20AC and 0x9F
// gives U+0178.
constexpr std::u16string_view kSpecialCharacters =
    u"\u20AC\x81\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\x8D\u017D\x8F"
    u"\x90\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\x9D\u017E\u0178";

char32_t DecodeWindows1252(uint8_t byte) {
  // For bytes below 0x80 the subtraction wraps to a huge number, so one comparison rules out both
  // sides of the table.
  const size_t special = byte - size_t{kFirstSpecialByte};
  return special < kSpecialCharacters.size() ? kSpecialCharacters[special] : byte;
}

char EncodeWindows1252(char32_t character) {
  if (character <= 0xFF && DecodeWindows1252(character) == character) return static_cast<char>(character);
  // Without the range check a character such as U+120AC would be cut to 16 bits and pass for
  // U+20AC.
  const size_t special = character <= 0xFFFF ? kSpecialCharacters.find(character) : std::u16string_view::npos;
  return special == std::u16string_view::npos ? '?' : static_cast<char>(kFirstSpecialByte + special);
}

}  // namespace

std::string Windows1252ToUTF8(std::string_view text) {
  std::string result;
  for (const char byte : text) AppendUTF8(result, DecodeWindows1252(byte));
  return result;
}

std::string UTF8ToWindows1252(std::string_view text) {
  std::string result;
  while (!text.empty()) result += EncodeWindows1252(TakeUTF8(text).value_or(kReplacementCharacter));
  return result;
}

std::string JapaneseEUCToUTF8(std::string_view text) {
  std::string input(text);
  std::u16string output(text.size(), u'\0');  // No byte yields more than one unit.

  const iconv_t converter = iconv_open("UTF-16LE", "EUC-JP");
  if (reinterpret_cast<intptr_t>(converter) == -1) return {};
  char* from = input.data();
  size_t inputLeft = input.size();
  size_t written = 0;
  while (inputLeft > 0) {
    char* to = reinterpret_cast<char*>(output.data() + written);
    size_t outputLeft = 2 * (output.size() - written);
    iconv(converter, &from, &inputLeft, &to, &outputLeft);
    // iconv counts bytes, the string counts units of two bytes.
    written = output.size() - outputLeft / 2;
    if (inputLeft > 0) {
      // Input is left over when iconv stops at a sequence it cannot convert. One byte is replaced
      // and skipped, which guarantees progress, and conversion resumes after it.
      output[written++] = kReplacementCharacter;
      ++from;
      --inputLeft;
    }
  }
  iconv_close(converter);

  output.resize(written);
  return UTF16ToUTF8(output);
}
