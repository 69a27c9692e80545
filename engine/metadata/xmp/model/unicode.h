#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

/// `fUnits` is 0 when the input ends before the code point does.
struct DecodedCodePoint {
  char32_t fCodePoint = 0;
  size_t fUnits = 0;
};

// An encoding reads and writes one code point. Ill-formed input throws XMP_Error; Encode returns the number of units
// written, 0 when they do not fit. Order converts a unit between the encoding's byte order and the host's.

struct Utf8 {
  using Unit = char;
  /// Code points below this are one unit of the same value.
  static constexpr char32_t kPlainLimit = 0x80;
  static constexpr Unit Order(Unit unit) { return unit; }
  static DecodedCodePoint Decode(std::span<const Unit> input);
  static size_t Encode(char32_t codePoint, std::span<Unit> output);
};

template <std::endian kOrder>
struct Utf16 {
  using Unit = uint16_t;
  static constexpr char32_t kPlainLimit = 0xD800;
  static constexpr Unit Order(Unit unit) { return kOrder == std::endian::native ? unit : __builtin_bswap16(unit); }
  static DecodedCodePoint Decode(std::span<const Unit> input);
  static size_t Encode(char32_t codePoint, std::span<Unit> output);
};

template <std::endian kOrder>
struct Utf32 {
  using Unit = uint32_t;
  static constexpr char32_t kPlainLimit = 0xD800;
  static constexpr Unit Order(Unit unit) { return kOrder == std::endian::native ? unit : __builtin_bswap32(unit); }
  static DecodedCodePoint Decode(std::span<const Unit> input);
  static size_t Encode(char32_t codePoint, std::span<Unit> output);
};

struct ConvertedUnits {
  size_t fRead = 0;
  size_t fWritten = 0;
  bool operator==(const ConvertedUnits&) const = default;
};

/// Converts between any two encodings, stopping before a code point that is cut off or does not fit.
template <class From, class To>
ConvertedUnits ConvertUnicode(std::span<const typename From::Unit> input, std::span<typename To::Unit> output) {
  constexpr char32_t kPlainLimit = std::min(From::kPlainLimit, To::kPlainLimit);
  ConvertedUnits done;
  while (done.fRead < input.size() && done.fWritten < output.size()) {
    const auto unit = static_cast<std::make_unsigned_t<typename From::Unit>>(From::Order(input[done.fRead]));
    if (unit < kPlainLimit) {
      output[done.fWritten++] = To::Order(static_cast<typename To::Unit>(unit));
      ++done.fRead;
      continue;
    }
    const DecodedCodePoint decoded = From::Decode(input.subspan(done.fRead));
    const size_t written = decoded.fUnits == 0 ? 0 : To::Encode(decoded.fCodePoint, output.subspan(done.fWritten));
    if (written == 0) break;
    done.fRead += decoded.fUnits;
    done.fWritten += written;
  }
  return done;
}

/// The ASCII codes that have no place in a value: the control codes but for tab and the line ends.
constexpr bool IsControlCode(uint32_t c) { return c == 0x7F || (c < 0x20 && c != '\t' && c != '\n' && c != '\r'); }

/// Takes the first code point off a non-empty text, which must not end inside it.
char32_t TakeCodePoint(std::string_view& utf8);

/// The bytes of the converted text.
std::string Utf8ToUtf16String(std::string_view utf8, std::endian order);
std::string Utf8ToUtf32String(std::string_view utf8, std::endian order);
