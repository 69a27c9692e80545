#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

constexpr bool IsUTF8Continuation(char byte) { return (byte & 0xC0) == 0x80; }

/// Takes one character from the front of a text that is not empty; nothing for a malformed sequence, which is taken
/// at the length that its first byte announces. Camera firmware writes surrogates and overlong forms, so those pass,
/// except where they would hide an ASCII character.
std::optional<char32_t> TakeUTF8(std::string_view& text);

void AppendUTF8(std::string& text, char32_t character);

bool IsValidUTF8(std::string_view text);

/// Malformed sequences become the replacement character.
std::u16string UTF8ToUTF16(std::string_view text);

/// An unpaired surrogate is encoded as it stands.
std::string UTF16ToUTF8(std::u16string_view text);
