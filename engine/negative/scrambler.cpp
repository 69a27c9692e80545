/*
 * Shifts character codes by a repeating key, modulo 96, so the opposite direction restores the
 * text.
 */
#include "negative/scrambler.h"

#include <array>

#include "foundation/core/scalar.h"

std::string ScrambleString(std::string_view text, Scrambling direction) {
  constexpr std::array kKey = {41, 7, 83, 22, 59, 13, 70, 34};
  constexpr int kFirstCode = 32;
  constexpr int kCodeCount = 96;

  std::string result(text);
  for (size_t i = 0; i < result.size(); ++i) {
    const int index = static_cast<unsigned char>(result[i]) - kFirstCode;
    // The key advances over unchanged characters too, which keeps both directions in step.
    const int shift = direction == Scrambling::kScramble ? kKey[i % kKey.size()] : -kKey[i % kKey.size()];
    if (index >= 0 && index < kCodeCount)
      result[i] = static_cast<char>(kFirstCode + FloorModulo(index + shift, kCodeCount));
  }
  return result;
}
