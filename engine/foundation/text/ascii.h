/*
 * Classifies, converts and compares characters for the parsing and text code. The character tests
 * carry the case conversions, and these carry the hex digits and the comparison without case.
 * Nothing here allocates or keeps state: a trimmed or shortened view still points into the
 * caller's buffer and must not outlive it.
 */
#pragma once

// Tests and conversions that know only ASCII, whatever the locale. Other bytes are left alone and compared exactly.

#include <cstdint>
#include <optional>
#include <string_view>

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The two cases differ in bit 0x20: 'A' is 0x41 and 'a' is 0x61. Without the letter test '[' would
// turn into '{'.
constexpr char ToLower(char c) { return IsLetter(c) ? static_cast<char>(c | 0x20) : c; }
constexpr char ToUpper(char c) { return IsLetter(c) ? static_cast<char>(c & ~0x20) : c; }

constexpr std::optional<uint8_t> HexDigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (ToLower(c) >= 'a' && ToLower(c) <= 'f') return ToLower(c) - 'a' + 10;
  return std::nullopt;
}

constexpr bool IsASCII(std::string_view text) {
  for (const char c : text) {
    if (c & 0x80) return false;
  }
  return true;
}

constexpr bool MatchesCString(std::string_view a, std::string_view b, bool caseSensitive = false) {
  // Texts of different lengths also go to ==, which rejects them, so the loop can index both
  // alike.
  if (caseSensitive || a.size() != b.size()) return a == b;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToLower(a[i]) != ToLower(b[i])) return false;
  }
  return true;
}

constexpr std::string_view TrimWhiteSpace(std::string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

/// Drops the prefix from the text, if it is there.
constexpr bool SkipPrefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}
