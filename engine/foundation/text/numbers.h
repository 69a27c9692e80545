#pragma once

// Numbers as they are stored in files: always with a full stop, whatever the locale. The readers take int32_t,
// uint32_t, int64_t, uint64_t, float and double. They give nothing for a value that the type cannot hold, for
// infinities and for NaN.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// Reads a decimal number, after any white space and with either sign, from the front of the text and drops it from
/// there. The text is unchanged on failure.
template <class T>
std::optional<T> ScanNumber(std::string_view& text);

/// The number with which the text starts; whatever follows it is ignored.
template <class T>
std::optional<T> LeadingNumber(std::string_view text) {
  return ScanNumber<T>(text);
}

/// The number that is the whole text, apart from white space around it.
template <class T>
std::optional<T> ParseNumber(std::string_view text);

struct FixedFormat {
  bool plusSign = false;   ///< Positive values get a "+".
  bool trimZeros = false;  ///< Zeros at the end of the fraction go, and then a bare full stop.
};

/// Like "%.*f", except that a value which rounds to zero has no sign.
std::string FormatFixed(double value, int decimals, FixedFormat format = {});

/// Like "%.*g".
std::string FormatGeneral(double value, int significantDigits = 6);

/// The shortest text that reads back as exactly this value.
std::string FormatShortest(double value);

/// Padded with zeros to at least that many digits.
std::string FormatInteger(int64_t value, int minDigits = 1);

/// In upper case, padded with zeros to at least that many digits.
std::string FormatHex(uint64_t value, int minDigits = 1);
