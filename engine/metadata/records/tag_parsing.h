#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

#include "foundation/core/fingerprint.h"
#include "foundation/math/matrix.h"
#include "foundation/streams/tag_type.h"
#include "foundation/text/string.h"
#include "metadata/records/date_time.h"
#include "metadata/records/tag_codes.h"
#include "metadata/records/tag_values.h"

class dng_stream;
class dng_sub_stream;

/// One entry of a directory. Tag parsers receive it together with a stream that stands at its value.
struct TagEntry {
  uint32_t fParent = kParentIFD0;  ///< A ParentCode.
  uint32_t fCode = 0;              ///< A TagCode, or a maker's own number.
  uint32_t fType = 0;              ///< A TagType.
  uint32_t fCount = 0;
  uint64_t fOffset = 0;     ///< The stream position of the value.
  int64_t fOffsetBase = 0;  ///< Turns an offset stored in the directory into a stream position.
  bool fInMainIFD = false;

  uint64_t ByteCount() const { return uint64_t{fCount} * TagTypeSize(fType); }
  /// Whether the value is small enough to stand in the entry itself.
  bool IsInline() const { return ByteCount() <= 4; }
  bool LiesWithin(uint64_t begin, uint64_t end) const {
    return fOffset >= begin && fOffset <= end && ByteCount() <= end - fOffset;
  }
};

/// A directory is a 16-bit count, the entries, and the 32-bit offset of the next directory.
constexpr uint64_t TagEntryPosition(uint64_t directory, uint32_t index) { return directory + 2 + uint64_t{12} * index; }

/// Leaves the stream anywhere. The entry may have an unknown type, or a value outside the stream.
TagEntry ReadTagEntry(dng_stream& stream, uint64_t position, int64_t offsetBase, uint32_t parentCode);

/// Reads "II" or "MM" and tells whether it was the latter; nothing for anything else.
std::optional<bool> ReadBigEndianMark(dng_stream& stream);

/// Where a value lies that is read later, if at all.
/// The tag's value as a window of the stream that holds it, which keeps that stream's positions and reads nothing
/// beyond the value. Cut where the stream ends, so that a value that the file lacks still fails when it is read.
dng_sub_stream TagValueWindow(dng_stream& stream, const TagEntry& tag);

/// The `count` entries of the directory at `offset` and the link after them, as far as the stream holds them.
dng_sub_stream DirectoryWindow(dng_stream& stream, uint64_t offset, uint32_t count);

struct TagLocation {
  uint32_t fType = 0;
  uint32_t fCount = 0;  ///< 0 when the tag is absent.
  uint64_t fOffset = 0;

  static TagLocation Of(const TagEntry& tag) { return {tag.fType, tag.fCount, tag.fOffset}; }
  bool IsPresent() const { return fCount != 0; }
};

inline bool CheckTagType(const TagEntry& tag, std::initializer_list<TagType> allowed) {
  return std::find(allowed.begin(), allowed.end(), tag.fType) != allowed.end();
}

/// Without a maximum, the count must equal the minimum.
inline bool CheckTagCount(const TagEntry& tag, uint32_t minimum, uint32_t maximum = 0) {
  return tag.fCount >= minimum && tag.fCount <= std::max(minimum, maximum);
}

constexpr bool IsCFAImage(uint32_t photometric) { return photometric == kPhotometricCFA; }
constexpr bool IsRawImage(uint32_t photometric) {
  return IsCFAImage(photometric) || photometric == kPhotometricLinearRaw;
}
constexpr bool IsMainImage(uint32_t subFileType) { return subFileType == kSubFileMainImage; }
constexpr bool IsColorImage(uint32_t colorPlanes) { return colorPlanes > 1; }

enum class TrailingBlanks { kTrim, kKeep };

dng_string ParseStringTag(dng_stream& stream, const TagEntry& tag, TrailingBlanks blanks = TrailingBlanks::kTrim);

/// One or two texts separated by a zero byte.
std::pair<dng_string, dng_string> ParseDualStringTag(dng_stream& stream, const TagEntry& tag);

/// An EXIF text that starts with the 8-byte name of its character set.
dng_string ParseEncodedStringTag(dng_stream& stream, const TagEntry& tag);

/// The blank that cameras write for an unset clock gives an all-zero date; any other unusable text gives nothing.
std::optional<dng_date_time> ParseDateTimeTag(dng_stream& stream, const TagEntry& tag);

/// These give nothing when the count does not fit.
std::optional<dng_matrix> ParseMatrixTag(dng_stream& stream, const TagEntry& tag, uint32_t rows, uint32_t cols);
std::optional<dng_vector> ParseVectorTag(dng_stream& stream, const TagEntry& tag, uint32_t entries);
std::optional<dng_fingerprint> ParseFingerprintTag(dng_stream& stream, const TagEntry& tag);

/// Four bytes as one number with the first in the top bits, so that "0230" is 0x30323330 in either byte order.
uint32_t ParsePackedBytesTag(dng_stream& stream);
