/*
 * Decodes and encodes single code points in UTF-8, UTF-16 and UTF-32, and converts whole UTF-8
 * strings to the other two. Decoders return zero units when the input ends inside a code point,
 * and encoders return zero when the output is too small, so ConvertUnicode can stop cleanly and
 * resume. Ill-formed data throws instead. The string functions treat a cut-off end as an error,
 * since no more input will come.
 */
#include "metadata/xmp/model/unicode.h"

#include <array>

#include "metadata/xmp/model/error.h"

namespace {

constexpr char32_t kFirstHighSurrogate = 0xD800;
constexpr char32_t kFirstLowSurrogate = 0xDC00;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kLastCodePoint = 0x10FFFF;

bool IsSurrogate(char32_t value) { return value >= kFirstHighSurrogate && value <= kLastSurrogate; }

[[noreturn]] void ThrowIllFormed(const char* message) { ThrowXMP(XMP_ErrorId::kBadParameter, message); }

[[noreturn]] void ThrowIncomplete() { ThrowXMP(XMP_ErrorId::kBadUnicode, "Incomplete Unicode at end of string"); }

// Guards the encoders and the UTF-32 decoder: surrogates are halves of UTF-16 pairs and not code
// points of their own.
void CheckCodePoint(char32_t codePoint) {
  if (codePoint > kLastCodePoint) ThrowIllFormed("Bad UTF-32 - out of range");
  if (IsSurrogate(codePoint)) ThrowIllFormed("Bad UTF-32 - surrogate code point");
}

// Converts piece by piece through a fixed buffer. The units already have the target byte order, so
// their bytes are appended as they are, without a byte order mark.
template <class To>
std::string ConvertString(std::string_view utf8) {
  using Unit = typename To::Unit;
  std::string bytes;
  // Enough for any input, as no UTF-8 sequence gives more units than it has bytes: four bytes make
  // two UTF-16 units or one UTF-32 unit.
  bytes.reserve(utf8.size() * sizeof(Unit));
  std::array<Unit, 16384 / sizeof(Unit)> buffer;
  while (!utf8.empty()) {
    const ConvertedUnits done = ConvertUnicode<Utf8, To>(utf8, buffer);
    // The buffer is empty on each round and has room for any code point, so nothing written means
    // that the rest is a cut-off sequence.
    if (done.fWritten == 0) ThrowIncomplete();
    bytes.append(reinterpret_cast<const char*>(buffer.data()), done.fWritten * sizeof(Unit));
    utf8.remove_prefix(done.fRead);
  }
  return bytes;
}

}  // namespace

DecodedCodePoint Utf8::Decode(std::span<const Unit> input) {
  if (input.empty()) return {};
  const auto lead = static_cast<uint8_t>(input[0]);
  // The leading one bits give the length: none for ASCII, two to four for longer sequences. A
  // single one marks a continuation byte, which cannot come first.
  const size_t length = std::countl_one(lead);
  if (length == 0) return {lead, 1};
  if (length == 1 || length > 4) ThrowIllFormed("Invalid UTF-8 sequence length");
  if (input.size() < length) return {};

  // Keeps the payload bits of the lead byte. For E2 82 AC the length is 3 and the mask 0x0F,
  // leaving 2; adding six bits twice gives 0x82 and then 0x20AC.
  char32_t codePoint = lead & (0x7F >> length);
  for (const char byte : input.subspan(1, length - 1)) {
    if ((byte & 0xC0) != 0x80) ThrowIllFormed("Invalid UTF-8 data byte");
    codePoint = codePoint << 6 | (byte & 0x3F);
  }
  if (IsSurrogate(codePoint)) ThrowIllFormed("Bad UTF-8 - surrogate code point");
  // Four bytes carry 21 bits, enough for values above the last code point.
  if (codePoint > kLastCodePoint) ThrowIllFormed("Bad UTF-8 - out of range");
  return {codePoint, length};
}

size_t Utf8::Encode(char32_t codePoint, std::span<Unit> output) {
  constexpr uint8_t kLeadBits[] = {0, 0, 0xC0, 0xE0, 0xF0};
  CheckCodePoint(codePoint);
  const size_t length = codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < kFirstSupplementary ? 3 : 4;
  if (output.size() < length) return 0;
  // Fills the bytes from the back, six bits each, and leaves the lead byte's bits in codePoint.
  // For 0xE9 the second byte is 0xA9, and the remaining 3 makes the lead byte 0xC3.
  for (size_t i = length - 1; i > 0; --i, codePoint >>= 6) output[i] = static_cast<char>(0x80 | (codePoint & 0x3F));
  output[0] = static_cast<char>(kLeadBits[length] | codePoint);
  return length;
}

template <std::endian kOrder>
DecodedCodePoint Utf16<kOrder>::Decode(std::span<const Unit> input) {
  if (input.empty()) return {};
  const char32_t high = Order(input[0]);
  if (!IsSurrogate(high)) return {high, 1};
  if (high >= kFirstLowSurrogate) ThrowIllFormed("Bad UTF-16 - leading low surrogate");
  // A high surrogate at the end is incomplete, not ill-formed: its partner may be in the next
  // piece.
  if (input.size() < 2) return {};
  const char32_t low = Order(input[1]);
  if (low < kFirstLowSurrogate || low > kLastSurrogate) ThrowIllFormed("Bad UTF-16 - missing low surrogate");
  // Each half carries ten bits: D83D and DE00 give 0x3D and 0x200, joined to 0xF600, and adding
  // 0x10000 gives 0x1F600.
  return {((high & 0x3FF) << 10 | (low & 0x3FF)) + kFirstSupplementary, 2};
}

template <std::endian kOrder>
size_t Utf16<kOrder>::Encode(char32_t codePoint, std::span<Unit> output) {
  CheckCodePoint(codePoint);
  const size_t length = codePoint < kFirstSupplementary ? 1 : 2;
  if (output.size() < length) return 0;
  if (length == 1) {
    output[0] = Order(static_cast<Unit>(codePoint));
  } else {
    // The shift binds tighter than the or. The low half needs no subtraction, because 0x10000 has
    // no bits in the lowest ten.
    output[0] = Order(static_cast<Unit>(kFirstHighSurrogate | (codePoint - kFirstSupplementary) >> 10));
    output[1] = Order(static_cast<Unit>(kFirstLowSurrogate | (codePoint & 0x3FF)));
  }
  return length;
}

template <std::endian kOrder>
DecodedCodePoint Utf32<kOrder>::Decode(std::span<const Unit> input) {
  if (input.empty()) return {};
  // Converted to the host's byte order first, as the range check is meaningless on swapped bytes.
  CheckCodePoint(Order(input[0]));
  return {Order(input[0]), 1};
}

template <std::endian kOrder>
size_t Utf32<kOrder>::Encode(char32_t codePoint, std::span<Unit> output) {
  CheckCodePoint(codePoint);
  if (output.empty()) return 0;
  output[0] = Order(codePoint);
  return 1;
}

// The member templates are defined in this source file, so other files can link only to the forms
// instantiated here.
template struct Utf16<std::endian::big>;
template struct Utf16<std::endian::little>;
template struct Utf32<std::endian::big>;
template struct Utf32<std::endian::little>;

// The view moves only after a successful decode. An empty text decodes to zero units and throws
// like a cut-off one.
char32_t TakeCodePoint(std::string_view& utf8) {
  const DecodedCodePoint decoded = Utf8::Decode(utf8);
  if (decoded.fUnits == 0) ThrowIncomplete();
  utf8.remove_prefix(decoded.fUnits);
  return decoded.fCodePoint;
}

// Picks the template for a byte order known only at run time; whatever is not big is written as
// little.
std::string Utf8ToUtf16String(std::string_view utf8, std::endian order) {
  return order == std::endian::big ? ConvertString<Utf16<std::endian::big>>(utf8)
                                   : ConvertString<Utf16<std::endian::little>>(utf8);
}

std::string Utf8ToUtf32String(std::string_view utf8, std::endian order) {
  return order == std::endian::big ? ConvertString<Utf32<std::endian::big>>(utf8)
                                   : ConvertString<Utf32<std::endian::little>>(utf8);
}
