#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "foundation/core/rational.h"
#include "foundation/streams/stream.h"
#include "metadata/records/tag_parsing.h"

/// Reads a tag's values into a record's fields, converting from whichever type the file used. Every operation returns
/// whether the tag was taken, so that a parser is a table of the form `case kTagArtist: return read(fArtist);`.
class TagReader {
 public:
  TagReader(dng_stream& stream, const TagEntry& tag) : fStream(stream), fTag(tag) {}

  /// The next values, one for each field, whatever the tag's count.
  template <class... Fields>
  bool operator()(Fields&... fields) const {
    (Read(fields), ...);
    return true;
  }

  /// The same, if the tag has exactly that many values.
  template <class... Fields>
  bool Exactly(Fields&... fields) const {
    return fTag.fCount == sizeof...(fields) && (*this)(fields...);
  }
  template <class T, size_t kCount>
  bool Exactly(std::array<T, kCount>& fields) const {
    return fTag.fCount == kCount && UpTo(fields);
  }

  /// As many values as both the tag and the array have.
  template <class T, size_t kCount>
  bool UpTo(std::array<T, kCount>& fields) const {
    for (size_t i = 0; i < std::min<size_t>(fTag.fCount, kCount); ++i) Read(fields[i]);
    return true;
  }

  template <class T>
  T Next() const {
    T value{};
    Read(value);
    return value;
  }

  bool Packed(uint32_t& field) const { return Store(field, ParsePackedBytesTag(fStream)); }
  bool Verbatim(dng_string& field) const { return Store(field, ParseStringTag(fStream, fTag, TrailingBlanks::kKeep)); }
  bool Encoded(dng_string& field) const { return Store(field, ParseEncodedStringTag(fStream, fTag)); }
  bool Digest(dng_fingerprint& field) const { return Store(field, ParseFingerprintTag(fStream, fTag)); }
  bool Matrix(dng_matrix& field, uint32_t rows, uint32_t cols) const {
    return Store(field, ParseMatrixTag(fStream, fTag, rows, cols));
  }
  bool Vector(dng_vector& field, uint32_t entries) const {
    return Store(field, ParseVectorTag(fStream, fTag, entries));
  }

 private:
  template <class T>
  static bool Store(T& field, const std::optional<std::type_identity_t<T>>& value) {
    if (value) field = *value;
    return value.has_value();
  }

  void Read(uint8_t& field) const { field = fStream.Get_uint8(); }
  void Read(uint32_t& field) const { field = fStream.TagValue_uint32(fTag.fType); }
  void Read(uint64_t& field) const { field = fStream.TagValue_uint32(fTag.fType); }
  void Read(int32_t& field) const { field = fStream.TagValue_int32(fTag.fType); }
  void Read(double& field) const { field = fStream.TagValue_real64(fTag.fType); }
  void Read(dng_urational& field) const { field = fStream.TagValue_urational(fTag.fType); }
  void Read(dng_srational& field) const { field = fStream.TagValue_srational(fTag.fType); }
  void Read(dng_string& field) const { field = ParseStringTag(fStream, fTag); }
  void Read(TagLocation& field) const { field = TagLocation::Of(fTag); }

  dng_stream& fStream;
  const TagEntry& fTag;
};
