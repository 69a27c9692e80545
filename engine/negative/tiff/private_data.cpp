// How dng_info reads the DNG private data, where a converted file keeps what its original had besides standard tags.
//
// Ours is a signature followed by blocks: a four-letter name, a size, a byte-order mark and the contents. Sizes, counts
// and tag numbers are big-endian; the mark applies to the values alone.

#include <algorithm>

#include "foundation/streams/stream.h"
#include "negative/read_block.h"
#include "negative/signatures.h"
#include "negative/tiff/info.h"

namespace {

constexpr uint32_t kBlockHeaderSize = 8;
/// The mark, and the offset that the contents had in their original file.
constexpr uint32_t kMovedHeaderSize = 6;
constexpr uint32_t kMinBlockSize = 5;

}  // namespace

void dng_info::ParseDNGPrivateData(dng_host& host, dng_stream& stream) {
  constexpr uint32_t kMaxNameLength = 63;
  const TagLocation data = fShared->fDNGPrivateData;
  if (data.fCount < 2) return;
  stream.SetReadPosition(data.fOffset);
  const dng_string name(stream.GetText(std::min(data.fCount, kMaxNameLength)));

  // These cameras write DNG themselves, with their maker note in this place.
  constexpr uint32_t kNoteHeaderSize = 10;
  if ((name.StartsWith("PENTAX") || name.StartsWith("SAMSUNG")) && data.fCount > kNoteHeaderSize) {
    stream.SetReadPosition(data.fOffset + kNoteHeaderSize - 2);
    const TempBigEndian order(stream, ReadBigEndianMark(stream).value_or(stream.BigEndian()));
    const MakerNoteArea area = {.fOffset = data.fOffset + kNoteHeaderSize,
                                .fSize = data.fCount - kNoteHeaderSize,
                                .fOffsetBase = static_cast<int64_t>(data.fOffset),
                                .fMinOffset = data.fOffset,
                                .fMaxOffset = data.fOffset + data.fCount};
    ParseMakerNoteIFD(host, stream, area, kParentPentaxMakerNote);
    return;
  }
  if (!name.Matches(kPrivateDataSignature)) return;

  const TempBigEndian order(stream);
  for (uint64_t offset = kPrivateDataSignature.size() + 1; offset + kBlockHeaderSize < data.fCount;) {
    stream.SetReadPosition(data.fOffset + offset);
    const uint32_t blockTag = stream.Get_uint32();
    const uint32_t size = stream.Get_uint32();
    // Each block is read through a window of its own bytes, as far as the file holds them.
    const uint64_t start = stream.Position();
    dng_sub_stream block = stream.Window(start, std::min<uint64_t>(size, stream.Length() - start));
    if (size >= kMinBlockSize) ParsePrivateBlock(host, block, blockTag, size);
    offset = RoundUpToMultiple(offset + kBlockHeaderSize + size, 2);
  }
}

void dng_info::ParsePrivateBlock(dng_host& host, dng_stream& stream, uint32_t blockTag, uint32_t size) {
  const bool bigEndian = ReadBigEndianMark(stream).value_or(false);
  const auto parsePart = [&](ParentCode parent, uint32_t code) {
    const uint32_t count = stream.Get_uint32();
    if (count != 0) ParsePrivateValue(host, stream, {parent, code, kTypeUndefined, count}, bigEndian);
  };

  switch (blockTag) {
    case FourCC("MakN"):
      if (size > kMovedHeaderSize) ParseMovedMakerNote(host, stream, size - kMovedHeaderSize, bigEndian);
      break;
    case FourCC("SR2 "):
      if (size > kMovedHeaderSize) {
        const uint32_t originalOffset = stream.Get_uint32();
        const TempBigEndian order(stream, bigEndian);
        ParseSonyPrivateData(host, stream, size - kMovedHeaderSize, originalOffset, stream.Position());
      }
      break;
    case FourCC("RAF "):
      for (const uint32_t code : {kTagFujiHeader, kTagFujiRawInfo1, kTagFujiRawInfo2}) parsePart(kParentFujiRAF, code);
      break;
    case FourCC("Cntx"): parsePart(kParentContaxRAW, kTagContaxHeader); break;
    case FourCC("CRW "): ParseCanonEntries(host, stream, bigEndian); break;
    case FourCC("KDC "): ParsePrivateEntries(host, stream, kParentKodakDCR, bigEndian); break;
    case FourCC("Koda"): ParsePrivateEntries(host, stream, kParentKodakKDC, bigEndian); break;
    case FourCC("Leaf"): ParsePrivateEntries(host, stream, kParentLeafMOS, bigEndian); break;
    case FourCC("Pano"): ParsePrivateEntries(host, stream, kParentPanasonicRAW, bigEndian); break;
    case FourCC("MRW "): ParsePrivateEntries(host, stream, kParentMinoltaMRW, bigEndian); break;
    default: break;  // A block of another kind is kept, but not read.
  }
}

/// The note's offsets still refer to the file that it came from.
void dng_info::ParseMovedMakerNote(dng_host& host, dng_stream& stream, uint32_t size, bool bigEndian) {
  const int64_t originalOffset = stream.Get_uint32();
  const uint64_t offsetInFile = stream.PositionInOriginalFile();
  const auto bytes = ReadBlock(host, stream, size);
  dng_stream note(bytes->Span(), offsetInFile);
  note.SetBigEndian(bigEndian);
  ParseMakerNote(host, note, {.fSize = size, .fOffsetBase = -originalOffset, .fMaxOffset = size});
}

/// Offers the value at the stream's position, and moves past it.
void dng_info::ParsePrivateValue(dng_host& host, dng_stream& stream, TagEntry tag, bool bigEndian) {
  const TempBigEndian order(stream, bigEndian);
  tag.fOffset = stream.Position();
  ParseTag(host, stream, FileRecords(), tag);
  stream.SetReadPosition(tag.fOffset + tag.ByteCount());
}

void dng_info::ParsePrivateEntries(dng_host& host, dng_stream& stream, uint32_t parentCode, bool bigEndian) {
  const bool typed = parentCode != kParentMinoltaMRW;
  for (uint32_t left = stream.Get_uint16(); left > 0; --left) {
    TagEntry tag = {.fParent = parentCode};
    tag.fCode = typed ? stream.Get_uint16() : stream.Get_uint32();
    tag.fType = typed ? stream.Get_uint16() : uint16_t{kTypeUndefined};
    tag.fCount = stream.Get_uint32();
    ParsePrivateValue(host, stream, tag, bigEndian);
  }
}

/// The model comes first, since it decides how the other entries are read.
void dng_info::ParseCanonEntries(dng_host& host, dng_stream& stream, bool bigEndian) {
  constexpr uint32_t kTagModelID = 0x5834;
  const uint32_t count = stream.Get_uint16();
  const uint64_t start = stream.Position();
  for (const bool wantModel : {true, false}) {
    stream.SetReadPosition(start);
    for (uint32_t i = 0; i < count; ++i) {
      const TagEntry tag = {kParentCanonCRW, stream.Get_uint16(), kTypeUndefined, stream.Get_uint32()};
      if ((tag.fCode == kTagModelID) == wantModel) {
        ParsePrivateValue(host, stream, tag, bigEndian);
      } else {
        stream.Skip(tag.fCount);
      }
    }
  }
}
