#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string_view>
#include <vector>

#include "foundation/streams/tag_type.h"
#include "metadata/records/tag_codes.h"
#include "metadata/records/tag_values.h"

namespace test {

/// The entries of one directory, which may be as wrong as a test needs them. Setting a tag again replaces it.
class TiffDirectory {
 public:
  /// Fractions are written over 10000. A count other than 0 is written in place of the true one.
  TiffDirectory& Set(uint32_t code, TagType type, std::vector<double> values, uint32_t count = 0);
  TiffDirectory& SetBytes(uint32_t code, TagType type, const std::vector<uint8_t>& bytes);
  /// The values as the bytes of numbers of `type` in the directory's byte order, in an UNDEFINED entry that counts
  /// those bytes: how many cameras write the numbers of their maker notes.
  TiffDirectory& SetUntyped(uint32_t code, TagType type, std::vector<double> values);
  TiffDirectory& SetText(uint32_t code, std::string_view text);
  TiffDirectory& Remove(uint32_t code);

  /// The directory followed by its long values, for a place whose offset is `offset`.
  std::vector<uint8_t> Encode(uint32_t offset, bool bigEndian, uint32_t next = 0) const;

 private:
  struct Entry {
    TagType fType;
    std::vector<double> fValues;
    uint32_t fCount;
    TagType fValueType;  ///< The type that the values are written in.
  };
  std::map<uint32_t, Entry> fEntries;
};

/// Lays out a TIFF file. Whatever a directory points to is added before it.
class TiffBuilder {
 public:
  explicit TiffBuilder(bool bigEndian = false, uint16_t magic = kMagicTIFF);

  /// These return the offset.
  uint32_t Add(const std::vector<uint8_t>& bytes);
  uint32_t Add(const TiffDirectory& directory, uint32_t next = 0);
  uint32_t NextOffset() const { return static_cast<uint32_t>(fBytes.size()); }

  std::vector<uint8_t> Finish(const TiffDirectory& first, uint32_t next = 0);

 private:
  bool fBigEndian;
  std::vector<uint8_t> fBytes;
};

/// The tags of a valid one-directory DNG with a 16-bit RGGB mosaic in one strip.
TiffDirectory MinimalDNG(uint32_t width = 8, uint32_t height = 6, uint32_t stripOffset = 8);

}  // namespace test
