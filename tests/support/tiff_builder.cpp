/*
 * Encodes TIFF directories and lays them out in a growing byte vector. A directory keeps its
 * entries in a map, so they come out in ascending order of tag code, as TIFF wants. Offsets are
 * absolute and fixed at encoding, so a directory is encoded for the very place where it is then
 * appended. The header's pointer to the first directory is filled in last, by Finish.
 */
#include "support/tiff_builder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/streams/memory_stream.h"

namespace test {
namespace {

void PutNumber(dng_stream& stream, TagType type, double value) {
  if (type == kTypeFloat) return stream.Put_real32(static_cast<float>(value));
  if (type == kTypeDouble) return stream.Put_real64(value);
  if (type == kTypeRational || type == kTypeSRational) {
    // Rounding to a signed integer first lets negative fractions keep their two's complement bits:
    // -0.06 becomes -600 over 10000.
    stream.Put_uint32(static_cast<uint32_t>(std::llround(value * 10000)));
    return stream.Put_uint32(10000);
  }
  const auto whole = static_cast<uint32_t>(std::llround(value));
  if (TagTypeSize(type) == 1) stream.Put_uint8(static_cast<uint8_t>(whole));
  if (TagTypeSize(type) == 2) stream.Put_uint16(static_cast<uint16_t>(whole));
  if (TagTypeSize(type) == 4) stream.Put_uint32(whole);
}

}  // namespace

TiffDirectory& TiffDirectory::Set(uint32_t code, TagType type, std::vector<double> values, uint32_t count) {
  fEntries[code] = {type, values, count != 0 ? count : static_cast<uint32_t>(values.size()), type};
  return *this;
}

TiffDirectory& TiffDirectory::SetUntyped(uint32_t code, TagType type, std::vector<double> values) {
  // Counted before the values are moved away. Three shorts give a count of 6.
  const auto bytes = static_cast<uint32_t>(values.size() * TagTypeSize(type));
  fEntries[code] = {kTypeUndefined, std::move(values), bytes, type};
  return *this;
}

TiffDirectory& TiffDirectory::SetBytes(uint32_t code, TagType type, const std::vector<uint8_t>& bytes) {
  return Set(code, type, {bytes.begin(), bytes.end()});
}

TiffDirectory& TiffDirectory::SetText(uint32_t code, std::string_view text) {
  // The extra byte stays zero and ends the string; it is part of the count, so "100" is stored as
  // 4 bytes.
  std::vector<uint8_t> bytes(text.size() + 1);
  std::ranges::copy(text, bytes.begin());
  return SetBytes(code, kTypeAscii, bytes);
}

TiffDirectory& TiffDirectory::Remove(uint32_t code) {
  fEntries.erase(code);
  return *this;
}

std::vector<uint8_t> TiffDirectory::Encode(uint32_t offset, bool bigEndian, uint32_t next) const {
  dng_memory_stream table;
  dng_memory_stream values;
  table.SetBigEndian(bigEndian);
  values.SetBigEndian(bigEndian);

  table.Put_uint16(static_cast<uint16_t>(fEntries.size()));
  // The long values start behind the entry count (2 bytes), the entries (12 each) and the
  // next-directory offset (4). Three entries at offset 8 put them at 8 + 2 + 36 + 4 = 50.
  const size_t valuesOffset = offset + 2 + 12 * fEntries.size() + 4;
  for (const auto& [code, entry] : fEntries) {
    table.Put_uint16(static_cast<uint16_t>(code));
    table.Put_uint16(entry.fType);
    table.Put_uint32(entry.fCount);
    // Measured from the values really held and the type they are written in, not from fCount, so a
    // deliberately wrong count leaves the layout intact.
    const size_t size = entry.fValues.size() * TagTypeSize(entry.fValueType);
    // Up to 4 bytes sit in the entry itself; anything longer leaves its offset there.
    if (size > 4) table.Put_uint32(static_cast<uint32_t>(valuesOffset + values.Position()));
    for (const double value : entry.fValues) PutNumber(size > 4 ? values : table, entry.fValueType, value);
    // Long values are padded to an even length, 5 bytes to 6, and short ones fill their 4-byte
    // field, so that each entry stays 12 bytes long.
    size > 4 ? values.PutZeros(size % 2) : table.PutZeros(4 - size);
  }
  table.Put_uint32(next);
  table.Put(values.AsVector());
  return table.AsVector();
}

// Filling all eight header bytes with the letter sets the byte order mark, "MM" or "II"; the magic
// and later the directory offset overwrite the other six.
TiffBuilder::TiffBuilder(bool bigEndian, uint16_t magic) : fBigEndian(bigEndian), fBytes(8, bigEndian ? 'M' : 'I') {
  // Swapping before a little-endian store gives big-endian bytes: 42 is stored as 00 2A.
  StoreLittleEndian(&fBytes[2], bigEndian ? ByteSwap(magic) : magic);
}

uint32_t TiffBuilder::Add(const std::vector<uint8_t>& bytes) {
  // Taken before the insert, while the end of the file is still where the new bytes will begin.
  const uint32_t offset = NextOffset();
  fBytes.insert(fBytes.end(), bytes.begin(), bytes.end());
  return offset;
}

uint32_t TiffBuilder::Add(const TiffDirectory& directory, uint32_t next) {
  return Add(directory.Encode(NextOffset(), fBigEndian, next));
}

std::vector<uint8_t> TiffBuilder::Finish(const TiffDirectory& first, uint32_t next) {
  const uint32_t offset = Add(first, next);
  StoreLittleEndian(&fBytes[4], fBigEndian ? ByteSwap(offset) : offset);
  return fBytes;
}

// Holds only the tags; the caller adds the samples. The default strip offset of 8 fits a strip
// added first, right behind the header, and 8 by 6 samples of two bytes make its length 96.
TiffDirectory MinimalDNG(uint32_t width, uint32_t height, uint32_t stripOffset) {
  return TiffDirectory()
      .Set(kTagDNGVersion, kTypeByte, {1, 4, 0, 0})
      .Set(kTagNewSubFileType, kTypeLong, {kSubFileMainImage})
      .Set(kTagImageWidth, kTypeLong, {1.0 * width})
      .Set(kTagImageLength, kTypeLong, {1.0 * height})
      .Set(kTagBitsPerSample, kTypeShort, {16})
      .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricCFA})
      .Set(kTagStripOffsets, kTypeLong, {1.0 * stripOffset})
      .Set(kTagStripByteCounts, kTypeLong, {2.0 * width * height})
      .Set(kTagCFARepeatPatternDim, kTypeShort, {2, 2})
      .Set(kTagCFAPattern, kTypeByte, {0, 1, 1, 2})
      .Set(kTagColorMatrix1, kTypeSRational, {0.67, -0.06, -0.1, -0.43, 1.25, 0.2, -0.09, 0.22, 0.57});
}

}  // namespace test
