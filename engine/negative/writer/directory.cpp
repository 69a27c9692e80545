/*
 * Collects tags sorted by code and writes them as a TIFF directory: an entry count, the entries,
 * the offset of the next directory, then the values too long for an entry. Size and Put both rely
 * on OutOfLineSize, so a caller can reserve room first and write the directory later. In between,
 * a tag's value may change but not its size.
 */
#include "negative/writer/directory.h"

#include <algorithm>
#include <utility>

#include "foundation/core/safe_arithmetic.h"
#include "foundation/streams/stream.h"
#include "foundation/text/string.h"

namespace {

constexpr uint32_t kEntrySize = 12;
constexpr uint32_t kValueFieldSize = 4;

/// The room that a tag takes behind the table of entries.
uint32_t OutOfLineSize(const tiff_tag& tag) {
  // Up to 4 bytes sit in the entry itself and need no room here; 5 bytes take 6, and 8 take 8.
  return tag.Size() > kValueFieldSize ? SafeAdd(tag.Size(), tag.Size() % 2) : 0;
}

}  // namespace

tiff_tag& dng_tiff_directory::Add(tiff_tag tag) {
  Require(fTags.size() < kMaxEntries, "Too many tags in a directory");
  // upper_bound puts a repeated code behind its equals, so nothing is replaced.
  const auto place = std::ranges::upper_bound(fTags, tag.Code(), {}, &tiff_tag::Code);
  return *fTags.insert(place, std::move(tag));
}

void dng_tiff_directory::AddText(TagCode code, const dng_string& text) {
  if (text.NotEmpty()) Add(tag_string(code, text));
}

void dng_tiff_directory::AddUTF8Text(TagCode code, const dng_string& text) {
  if (text.NotEmpty()) Add(tag_utf8_string(code, text));
}

void dng_tiff_directory::AddIfValid(TagCode code, dng_urational value) {
  if (value.IsValid()) Add(tag_urational(code, value));
}

void dng_tiff_directory::AddIfValid(TagCode code, dng_srational value) {
  if (value.IsValid()) Add(tag_srational(code, value));
}

void dng_tiff_directory::AddUnlessEmpty(tiff_tag tag) {
  if (tag.Count() != 0) Add(std::move(tag));
}

uint32_t dng_tiff_directory::TableSize() const {
  // With 10 tags this is 2 + 120 + 4 = 126 bytes; the sum is even for any number of tags.
  return static_cast<uint32_t>(sizeof(uint16_t) + kEntrySize * fTags.size() + sizeof fChained);
}

uint32_t dng_tiff_directory::Size() const {
  if (IsEmpty()) return 0;
  uint32_t size = TableSize();
  for (const tiff_tag& tag : fTags) size = SafeAdd(size, OutOfLineSize(tag));
  return size;
}

void dng_tiff_directory::Put(dng_stream& stream, dng_tiff_offsets_base base, uint32_t explicitBase) const {
  if (IsEmpty()) return;
  uint64_t valueOffset = TableSize();
  // Must be read before the entry count is written, while the position is still the directory's
  // start. For kDirectory nothing is added, so offsets count from that start.
  if (base == dng_tiff_offsets_base::kStream) valueOffset += stream.Position();
  if (base == dng_tiff_offsets_base::kExplicit) valueOffset += explicitBase;

  stream.Put_uint16(static_cast<uint16_t>(fTags.size()));
  for (const tiff_tag& tag : fTags) {
    stream.Put_uint16(static_cast<uint16_t>(tag.Code()));
    stream.Put_uint16(tag.Type());
    stream.Put_uint32(tag.Count());
    if (OutOfLineSize(tag) != 0) {
      stream.Put_uint32(SafeCast<uint32_t>(valueOffset));
      valueOffset += OutOfLineSize(tag);
    } else {
      tag.Put(stream);
      stream.PutZeros(kValueFieldSize - tag.Size());
    }
  }
  stream.Put_uint32(fChained);

  // Follows the same order as the entries, since valueOffset was advanced in that order.
  for (const tiff_tag& tag : fTags) {
    if (OutOfLineSize(tag) == 0) continue;
    tag.Put(stream);
    PadToEven(stream, tag.Size());
  }
}

void PutTIFFHeader(dng_stream& stream, TiffMagic magic) {
  stream.Put_uint16(stream.BigEndian() ? kByteOrderMM : kByteOrderII);
  stream.Put_uint16(static_cast<uint16_t>(magic));
  stream.Put_uint32(kTIFFHeaderSize);
}

void PadToEven(dng_stream& stream, uint64_t bytesWritten) {
  if (bytesWritten % 2 != 0) stream.Put_uint8(0);
}

void AddResolutionTags(dng_tiff_directory& directory, const dng_resolution& resolution) {
  directory.Add(tag_urational(kTagXResolution, resolution.fXResolution));
  directory.Add(tag_urational(kTagYResolution, resolution.fYResolution));
  directory.Add(tag_uint16(kTagResolutionUnit, resolution.fResolutionUnit));
}
