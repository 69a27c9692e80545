/*
 * Converts bytes to base 85 text and back. Four bytes, lowest first, form a number written as five
 * digits, also lowest first. A shorter last group of n bytes takes n + 1 digits, so the decoder
 * needs no padding.
 */
#include "settings/tables/base85.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?`'|()[]{}@%$#";
constexpr uint32_t kBase = 85;
static_assert(kAlphabet.size() == kBase);

constexpr size_t kGroupBytes = 4;

/// `kBase` for the other characters.
constexpr auto kDigits = [] {
  std::array<uint8_t, 256> digits;
  digits.fill(kBase);
  for (uint8_t digit = 0; digit < kBase; ++digit) digits[static_cast<uint8_t>(kAlphabet[digit])] = digit;
  return digits;
}();

}  // namespace

std::string EncodeBase85(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / kGroupBytes + 1);
  for (size_t start = 0; start < bytes.size(); start += kGroupBytes) {
    const size_t count = std::min(kGroupBytes, bytes.size() - start);
    uint32_t group = 0;
    for (size_t i = 0; i < count; ++i) group |= uint32_t{bytes[start + i]} << (8 * i);
    // A single byte 255 gives the digits 0 and 3, since 255 is 3 times 85, and becomes "03".
    for (size_t i = 0; i <= count; ++i, group /= kBase) text += kAlphabet[group % kBase];
  }
  return text;
}

std::vector<uint8_t> DecodeBase85(std::string_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size());
  uint32_t group = 0, weight = 1, digitCount = 0;
  const auto flush = [&] {
    // Yields one byte fewer than there were digits, so a lone last digit yields none.
    for (; digitCount > 1; --digitCount, group >>= 8) bytes.push_back(static_cast<uint8_t>(group));
    group = 0, weight = 1, digitCount = 0;
  };
  for (const char c : text) {
    const uint32_t digit = kDigits[static_cast<uint8_t>(c)];
    // Characters outside the alphabet, such as line breaks, are skipped and do not count as
    // digits.
    if (digit == kBase) continue;
    group += digit * weight;
    weight *= kBase;
    if (++digitCount > kGroupBytes) flush();
  }
  // Writes out the last group if it has fewer than five digits.
  flush();
  return bytes;
}
