#include "foundation/text/unicode.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace {

constexpr char32_t kLastCharacter = 0x10FFFF;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;

bool IsSurrogate(char16_t unit, char32_t block) { return (unit & 0xFC00) == block; }

}  // namespace

std::optional<char32_t> TakeUTF8(std::string_view& text) {
  const auto lead = static_cast<uint8_t>(text.front());
  const int ones = std::countl_one(lead);
  const size_t length = std::clamp(ones, 1, 6);
  const std::string_view sequence = text.substr(0, length);
  text.remove_prefix(sequence.size());
  if (ones == 0) return lead;
  if (ones == 1 || sequence.size() < length) return std::nullopt;

  uint64_t value = lead & (0x7F >> length);
  for (const char continuation : sequence.substr(1)) {
    if (!IsUTF8Continuation(continuation)) return std::nullopt;
    value = value << 6 | (continuation & 0x3F);
  }
  if (value < 0x7F || value > kLastCharacter) return std::nullopt;
  return static_cast<char32_t>(value);
}

void AppendUTF8(std::string& text, char32_t character) {
  constexpr uint8_t kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
  int following = character < 0x80 ? 0 : character < 0x800 ? 1 : character < kFirstSupplementary ? 2 : 3;
  text += static_cast<char>(kLeadMarks[following] | character >> 6 * following);
  while (following-- > 0) text += static_cast<char>(0x80 | (character >> 6 * following & 0x3F));
}

bool IsValidUTF8(std::string_view text) {
  while (!text.empty()) {
    if (!TakeUTF8(text)) return false;
  }
  return true;
}

std::u16string UTF8ToUTF16(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  while (!text.empty()) {
    const char32_t character = TakeUTF8(text).value_or(kReplacementCharacter);
    if (character < kFirstSupplementary) {
      units += static_cast<char16_t>(character);
    } else {
      units += static_cast<char16_t>(kHighSurrogates + ((character - kFirstSupplementary) >> 10));
      units += static_cast<char16_t>(kLowSurrogates + (character & 0x3FF));
    }
  }
  return units;
}

std::string UTF16ToUTF8(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t character = text[i];
    if (IsSurrogate(text[i], kHighSurrogates) && i + 1 < text.size() && IsSurrogate(text[i + 1], kLowSurrogates)) {
      character = kFirstSupplementary + ((character - kHighSurrogates) << 10) + (text[++i] - kLowSurrogates);
    }
    AppendUTF8(bytes, character);
  }
  return bytes;
}
