/*
 * Builds directory entries. The functions lay a value out as bytes in the machine's order, and
 * tiff_tag keeps a copy with a note of which bytes form numbers. Put uses that note to reverse
 * just those numbers when the stream has the other byte order. A tag's size is fixed once it is
 * made, so a directory can be measured before SetLong fills in the offsets.
 */
#include "negative/writer/tags.h"

#include <algorithm>
#include <string>

#include "foundation/core/safe_arithmetic.h"
#include "foundation/streams/stream.h"
#include "foundation/text/numbers.h"
#include "metadata/records/date_time.h"
#include "metadata/xmp/xmp.h"
#include "negative/noise_profile.h"
#include "negative/profiles/camera_profile.h"

namespace {

using namespace std::string_view_literals;

tiff_tag::Numbers NumbersOf(TagType type, size_t bytes) {
  const bool isPair = type == kTypeRational || type == kTypeSRational || type == kTypeComplex;
  // A pair counts as two numbers, since its halves are swapped separately: 24 bytes of RATIONAL
  // are 6 numbers of 4 bytes.
  const size_t width = TagTypeSize(type) / (isPair ? 2 : 1);
  // A width of 0 would divide by zero below.
  Require(width != 0);
  return {.fCount = bytes / width, .fWidth = width};
}

std::span<const std::byte> RawBytes(std::string_view text) { return std::as_bytes(std::span(text)); }

tiff_tag TerminatedText(TagCode code, TagType type, const dng_string& text) {
  // The terminating zero is part of the value, so even an empty text takes 1 byte.
  return {code, type, RawBytes({text.Get(), text.Length() + size_t{1}})};
}

}  // namespace

tiff_tag::tiff_tag(TagCode code, TagType type, std::span<const std::byte> value)
    : tiff_tag(code, type, value, NumbersOf(type, value.size())) {}

tiff_tag::tiff_tag(TagCode code, TagType type, std::span<const std::byte> value, Numbers numbers)
    : fCode(code), fType(type), fValue(value.begin(), value.end()), fNumbers(numbers) {
  // Size() narrows to 32 bits, so a longer value would report a wrong length.
  Require(value.size() <= UINT32_MAX, "A value is too long to be written");
}

void tiff_tag::SetLong(uint32_t index, uint32_t value) {
  Require(fType == kTypeLong && index < Count());
  // This is the order that the rest of fValue has; Put does the swapping, if any, later.
  StoreLittleEndian(&fValue[index * sizeof value], value);
}

void tiff_tag::Put(dng_stream& stream) const {
  if (!stream.SwapBytes() || fNumbers.fWidth == 1) return stream.Put(fValue.data(), fValue.size());

  // The reversal works on a copy, so the tag can be put again. Bytes outside the numbers stay as
  // they are.
  std::vector<std::byte> swapped = fValue;
  for (size_t i = 0; i < fNumbers.fCount; ++i) {
    std::ranges::reverse(std::span(swapped).subspan(fNumbers.fStart + i * fNumbers.fWidth, fNumbers.fWidth));
  }
  stream.Put(swapped.data(), swapped.size());
}

tiff_tag tag_shorts(TagCode code, std::span<const uint32_t> values) {
  // The conversion keeps the low 16 bits, so no value may exceed 65535.
  return tag_uint16(code, std::vector<uint16_t>(values.begin(), values.end()));
}

tiff_tag tag_offsets(TagCode code, size_t count) { return tag_uint32(code, std::vector<uint32_t>(count)); }

tiff_tag tag_version(TagCode code, TagType type, uint32_t version) {
  std::byte digits[sizeof version];
  StoreBigEndian(digits, version);
  // The type must be one of single bytes, or Put would swap the digits.
  return {code, type, digits};
}

tiff_tag tag_string(TagCode code, const dng_string& text) { return TerminatedText(code, kTypeAscii, text); }

tiff_tag tag_utf8_string(TagCode code, const dng_string& text) {
  return TerminatedText(code, text.IsASCII() ? kTypeAscii : kTypeByte, text);
}

tiff_tag tag_encoded_text(TagCode code, const dng_string& text) {
  // The label fills 8 bytes, and no terminating zero follows the text: 2 letters give 10 bytes.
  if (text.IsASCII()) return {code, kTypeUndefined, RawBytes(std::string("ASCII\0\0\0"sv) + text.Str())};

  constexpr std::string_view kLabel = "UNICODE\0"sv;
  const std::u16string units = text.GetUTF16();
  std::string value(kLabel);
  value.append(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t));
  // Just the UTF-16 units behind the label are numbers, so the label stays readable in either byte
  // order.
  return {code, kTypeUndefined, RawBytes(value), {kLabel.size(), units.size(), sizeof(char16_t)}};
}

tiff_tag tag_exif_date_time(TagCode code, const dng_date_time& dateTime) {
  Require(dateTime.IsValid());
  const auto twoDigits = [](char separator, uint32_t value) { return separator + FormatInteger(value, 2); };
  // Five groups of a separator and two digits follow the year: 19 characters, or 20 bytes with the
  // terminating zero.
  return tag_string(code, dng_string(FormatInteger(dateTime.fYear, 4) + twoDigits(':', dateTime.fMonth) +
                                     twoDigits(':', dateTime.fDay) + twoDigits(' ', dateTime.fHour) +
                                     twoDigits(':', dateTime.fMinute) + twoDigits(':', dateTime.fSecond)));
}

tiff_tag tag_matrix(TagCode code, const dng_matrix& matrix) {
  std::vector<dng_srational> entries;
  for (uint32_t row = 0; row < matrix.Rows(); ++row) {
    for (uint32_t col = 0; col < matrix.Cols(); ++col) {
      entries.push_back(dng_srational::FromReal64(matrix[row][col], kMatrixDenominator));
    }
  }
  return tag_srational(code, entries);
}

tiff_tag tag_dng_noise_profile(const dng_noise_profile& profile) {
  Require(profile.NumFunctions() <= kMaxColorPlanes, "A noise profile has more planes than a picture");
  std::vector<double> values;
  for (uint32_t plane = 0; plane < profile.NumFunctions(); ++plane) {
    values.push_back(profile.NoiseFunction(plane).Scale());
    values.push_back(profile.NoiseFunction(plane).Offset());
  }
  return tag_real64(kTagNoiseProfile, values);
}

tiff_tag tag_cfa_pattern(TagCode code, uint32_t rows, uint32_t cols, const CFAPattern& pattern) {
  Require(rows <= kMaxCFAPattern && cols <= kMaxCFAPattern);
  // The two sizes are 16-bit numbers, low byte first, and the part that Put swaps. The cells
  // follow column by column: a 2 by 2 pattern gives [0][0], [1][0], [0][1], [1][1].
  std::vector<uint8_t> value = {static_cast<uint8_t>(cols), 0, static_cast<uint8_t>(rows), 0};
  for (uint32_t col = 0; col < cols; ++col) {
    for (uint32_t row = 0; row < rows; ++row) value.push_back(pattern[row][col]);
  }
  return {code, kTypeUndefined, std::as_bytes(std::span(value)), {.fCount = 2, .fWidth = sizeof(uint16_t)}};
}

tiff_tag tag_iptc(std::span<const uint8_t> block) {
  // Custom has the type LONG, though the bytes are never swapped.
  std::vector<uint8_t> padded(block.begin(), block.end());
  // A LONG tag counts in fours, so 10 bytes are padded to 12 and count as 3. The empty Numbers
  // below keep Put from swapping them.
  padded.resize(RoundUpToMultiple(block.size(), sizeof(uint32_t)));
  return {kTagIPTC, kTypeLong, std::as_bytes(std::span(padded)), {}};
}

tiff_tag tag_xmp(const dng_xmp& xmp) {
  const auto packet = xmp.Serialize({.fAsPacket = true});
  return tag_uint8(kTagXMP, packet ? packet->Span() : std::span<uint8_t>());
}
