#pragma once

// The forms in which XMP writes the numbers of EXIF.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/core/rational.h"
#include "foundation/text/ascii.h"
#include "foundation/text/numbers.h"

/// Takes `kCount` numbers with `separator` between them from the front of the text.
template <class Number, size_t kCount>
std::optional<std::array<Number, kCount>> ScanNumbers(std::string_view& text, std::string_view separator) {
  std::array<Number, kCount> numbers;
  for (size_t i = 0; i < kCount; ++i) {
    const auto number = i == 0 || SkipPrefix(text, separator) ? ScanNumber<Number>(text) : std::nullopt;
    if (!number) return std::nullopt;
    numbers[i] = *number;
  }
  return numbers;
}

/// Takes "28/10" from the front of the text. The denominator may be 0.
template <class Int>
std::optional<dng_rational<Int>> ScanRational(std::string_view& text) {
  const auto numbers = ScanNumbers<Int, 2>(text, "/");
  if (!numbers) return std::nullopt;
  return dng_rational<Int>((*numbers)[0], (*numbers)[1]);
}

template <class Int>
std::string FormatRational(const dng_rational<Int>& value) {
  return FormatInteger(value.n) + '/' + FormatInteger(value.d);
}

/// The first `count` bytes of a packed version, the most significant first, with points between them.
inline std::string FormatDottedBytes(uint32_t version, int count = 4) {
  std::string text = FormatInteger(version >> 24);
  for (int i = 1; i < count; ++i) text += '.' + FormatInteger(version >> (24 - 8 * i) & 0xFF);
  return text;
}
