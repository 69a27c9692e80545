#pragma once

// The entries of a TIFF directory that is being written. Each function makes one from a copy of its value.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "foundation/core/rational.h"
#include "foundation/streams/tag_type.h"
#include "metadata/records/tag_codes.h"
#include "metadata/records/tag_values.h"

class dng_matrix;
class dng_noise_profile;
class dng_stream;
class dng_string;
class dng_xmp;
struct dng_date_time;

class tiff_tag {
 public:
  /// The part of a value that depends on the file's byte order.
  struct Numbers {
    size_t fStart = 0;
    size_t fCount = 0;
    size_t fWidth = 1;  ///< Of each, in bytes.
  };

  /// `value` holds whole values of the type, in the machine's byte order.
  tiff_tag(TagCode code, TagType type, std::span<const std::byte> value);
  /// For a value whose inner structure its type does not tell.
  tiff_tag(TagCode code, TagType type, std::span<const std::byte> value, Numbers numbers);

  TagCode Code() const { return fCode; }
  TagType Type() const { return fType; }
  uint32_t Count() const { return Size() / TagTypeSize(fType); }
  uint32_t Size() const { return static_cast<uint32_t>(fValue.size()); }

  /// Fills in one value of a LONG tag: an offset or a length, known only once the data is written.
  void SetLong(uint32_t index, uint32_t value);

  /// The value alone, in the stream's byte order.
  void Put(dng_stream& stream) const;

 private:
  TagCode fCode;
  TagType fType;
  std::vector<std::byte> fValue;
  Numbers fNumbers;
};

/// Makes tags of one type from one value, several or a whole array.
template <class Value, TagType kType>
struct TagMaker {
  tiff_tag operator()(TagCode code, std::span<const Value> values) const {
    return {code, kType, std::as_bytes(values)};
  }
  tiff_tag operator()(TagCode code, std::initializer_list<Value> values) const {
    return (*this)(code, std::span<const Value>(values));
  }
  tiff_tag operator()(TagCode code, Value value) const { return (*this)(code, std::span<const Value>(&value, 1)); }
};

inline constexpr TagMaker<uint8_t, kTypeByte> tag_uint8;
inline constexpr TagMaker<uint8_t, kTypeUndefined> tag_undefined;
inline constexpr TagMaker<uint16_t, kTypeShort> tag_uint16;
inline constexpr TagMaker<uint32_t, kTypeLong> tag_uint32;
inline constexpr TagMaker<dng_urational, kTypeRational> tag_urational;
inline constexpr TagMaker<dng_srational, kTypeSRational> tag_srational;
inline constexpr TagMaker<float, kTypeFloat> tag_real32;
inline constexpr TagMaker<double, kTypeDouble> tag_real64;

/// SHORT values from the wider numbers that the records keep.
tiff_tag tag_shorts(TagCode code, std::span<const uint32_t> values);
inline tiff_tag tag_shorts(TagCode code, std::initializer_list<uint32_t> values) {
  return tag_shorts(code, std::span<const uint32_t>(values));
}
/// LONG values that SetLong fills in later.
tiff_tag tag_offsets(TagCode code, size_t count = 1);
/// Four bytes, the most significant first.
tiff_tag tag_version(TagCode code, TagType type, uint32_t version);

/// Of type ASCII, whatever bytes the text holds.
tiff_tag tag_string(TagCode code, const dng_string& text);
/// Of type BYTE where the text needs more than 7 bits, as DNG allows for names.
tiff_tag tag_utf8_string(TagCode code, const dng_string& text);
/// An EXIF text that starts with the name of its character set.
tiff_tag tag_encoded_text(TagCode code, const dng_string& text);
tiff_tag tag_exif_date_time(TagCode code, const dng_date_time& dateTime);

tiff_tag tag_matrix(TagCode code, const dng_matrix& matrix);
tiff_tag tag_dng_noise_profile(const dng_noise_profile& profile);
/// EXIF's form of a filter array.
tiff_tag tag_cfa_pattern(TagCode code, uint32_t rows, uint32_t cols, const CFAPattern& pattern);

inline tiff_tag tag_icc_profile(std::span<const uint8_t> profile) { return tag_undefined(kTagICCProfile, profile); }
tiff_tag tag_iptc(std::span<const uint8_t> block);
/// Its count is 0 when the XMP holds nothing.
tiff_tag tag_xmp(const dng_xmp& xmp);
