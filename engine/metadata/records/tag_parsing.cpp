/*
 * Reads directory entries and turns the values of tags into texts, dates, matrices and other
 * records. ReadTagEntry finds out where a value lies, and the window functions limit a stream to
 * the part of it that exists. The Parse functions do not seek: the stream must already stand at
 * the value, and they read on from there. Those that return an optional check the count, and some
 * the type, before they read.
 */
#include "metadata/records/tag_parsing.h"

#include <algorithm>
#include <span>
#include <string>

#include "foundation/streams/stream.h"
#include "foundation/text/ascii.h"

using namespace std::string_view_literals;

namespace {

/// Some cameras give an absent text a count of -1.
std::string ReadText(dng_stream& stream, const TagEntry& tag) {
  return tag.fCount == UINT32_MAX ? std::string() : stream.GetText(tag.fCount);
}

/// `count` bytes from `offset`, cut to what the stream holds: empty where they begin before it or after its end.
dng_sub_stream HeldWindow(dng_stream& stream, uint64_t offset, uint64_t count) {
  const uint64_t length = stream.Length();
  // With a length of 100, 20 bytes from 90 become 10. An offset of 120 is clamped to 100, no
  // longer equals the start, and so gives an empty window.
  const uint64_t start = std::clamp(offset, stream.FirstPosition(), length);
  return stream.Window(start, offset == start ? std::min(count, length - start) : 0);
}

std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

dng_string Decode(std::string_view bytes, TrailingBlanks blanks = TrailingBlanks::kTrim) {
  dng_string text;
  text.SetUTF8OrSystemChecked(UpToZero(bytes));
  if (blanks == TrailingBlanks::kTrim) text.TrimTrailingBlanks();
  return text;
}

bool IsPrintableASCII(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

}  // namespace

TagEntry ReadTagEntry(dng_stream& stream, uint64_t position, int64_t offsetBase, uint32_t parentCode) {
  stream.SetReadPosition(position);
  TagEntry tag = {.fParent = parentCode, .fOffsetBase = offsetBase};
  tag.fCode = stream.Get_uint16();
  tag.fType = stream.Get_uint16();
  tag.fCount = stream.Get_uint32();
  // Type and count must be read first, since they decide whether the value is inline. For an entry
  // at 100 an inline value stands at 108. A negative base works too, because unsigned addition
  // wraps around.
  tag.fOffset = tag.IsInline() ? stream.Position() : static_cast<uint64_t>(offsetBase) + stream.Get_uint32();
  return tag;
}

dng_sub_stream TagValueWindow(dng_stream& stream, const TagEntry& tag) {
  return HeldWindow(stream, tag.fOffset, tag.ByteCount());
}

dng_sub_stream DirectoryWindow(dng_stream& stream, uint64_t offset, uint32_t count) {
  // Three entries take 2 + 3 * 12 = 38 bytes, and the link makes it 42.
  return HeldWindow(stream, offset, TagEntryPosition(0, count) + sizeof(uint32_t));
}

std::optional<bool> ReadBigEndianMark(dng_stream& stream) {
  const uint16_t mark = stream.Get_uint16();
  // Both marks consist of two equal bytes, so they read the same in whichever byte order the
  // stream is set to.
  if (mark != kByteOrderII && mark != kByteOrderMM) return std::nullopt;
  return mark == kByteOrderMM;
}

dng_string ParseStringTag(dng_stream& stream, const TagEntry& tag, TrailingBlanks blanks) {
  return Decode(ReadText(stream, tag), blanks);
}

std::pair<dng_string, dng_string> ParseDualStringTag(dng_stream& stream, const TagEntry& tag) {
  const std::string bytes = ReadText(stream, tag);
  // In "one\0two\0" the end is 3 and the second text starts at 4. Without a zero after the first
  // text, the second is empty.
  const size_t end = bytes.find('\0', bytes.find_first_not_of('\0'));
  return {Decode(bytes), end == bytes.npos ? dng_string() : Decode(std::string_view(bytes).substr(end + 1))};
}

dng_string ParseEncodedStringTag(dng_stream& stream, const TagEntry& tag) {
  constexpr uint32_t kLabelSize = 8;
  if (tag.fCount < kLabelSize) return {};
  const std::string label = stream.GetText(kLabelSize);
  const uint32_t size = tag.fCount - kLabelSize;

  dng_string text;
  // The labels are padded with zeros to eight bytes; the sv suffix keeps those zeros in the
  // comparison.
  if (MatchesCString(label, "UNICODE\0"sv)) {
    stream.RequireBytesLeft(size / 2, 2);
    // An odd last byte is left out, as it cannot form a unit.
    std::u16string units(size / 2, u'\0');
    stream.GetValues(std::span(units));
    text.SetUTF16(units);
  } else if (const std::string bytes = stream.GetText(size); MatchesCString(label, "JIS\0\0\0\0\0"sv)) {
    text.SetJIS(bytes);
  } else if (MatchesCString(label, "ASCII\0\0\0"sv) || IsPrintableASCII(UpToZero(bytes))) {
    text = Decode(bytes);
  }
  text.TrimTrailingBlanks();
  return text;
}

std::optional<dng_date_time> ParseDateTimeTag(dng_stream& stream, const TagEntry& tag) {
  constexpr uint32_t kTextSize = 20;
  // Nineteen characters as in "2000:01:02 03:04:05" and a closing zero. A longer value is
  // accepted, but just these 20 bytes are read.
  if ((tag.fType != kTypeAscii && tag.fType != 0) || tag.fCount < kTextSize) return std::nullopt;
  const std::string bytes = stream.GetText(kTextSize);
  const std::string_view text = UpToZero(bytes);

  if (dng_date_time value; value.ParseExifText(text)) return value;
  // Reached when the text is no valid date. Blanks, zeros and colons alone, or no characters at
  // all, count as an unset clock.
  if (text.find_first_not_of(" 0:") == text.npos) return dng_date_time();
  return std::nullopt;
}

std::optional<dng_matrix> ParseMatrixTag(dng_stream& stream, const TagEntry& tag, uint32_t rows, uint32_t cols) {
  if (tag.fCount != rows * cols) return std::nullopt;
  dng_matrix matrix(rows, cols);
  // The file holds the values row by row.
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t col = 0; col < cols; ++col) matrix[row][col] = stream.TagValue_real64(tag.fType);
  }
  return matrix;
}

std::optional<dng_vector> ParseVectorTag(dng_stream& stream, const TagEntry& tag, uint32_t entries) {
  if (tag.fCount != entries) return std::nullopt;
  dng_vector vector(entries);
  for (double& entry : vector) entry = stream.TagValue_real64(tag.fType);
  return vector;
}

std::optional<dng_fingerprint> ParseFingerprintTag(dng_stream& stream, const TagEntry& tag) {
  dng_fingerprint fingerprint;
  if (tag.fType != kTypeByte || tag.fCount != fingerprint.data.size()) return std::nullopt;
  stream.Get(fingerprint.data);
  return fingerprint;
}

uint32_t ParsePackedBytesTag(dng_stream& stream) {
  // Needs a name to live until the read below; an unnamed temporary would end at its semicolon.
  const TempBigEndian order(stream);
  return stream.Get_uint32();
}
