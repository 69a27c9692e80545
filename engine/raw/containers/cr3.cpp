// Canon's CR3 files: boxes of the ISO base media format. The movie box holds Canon's own box, whose CMT1 box is the
// TIFF directory that names the camera, CMT2 the EXIF directory and CMT3 the maker note, each a TIFF file of its own;
// and a track for each picture. The track whose sample entry (CRAW) carries the largest CMP1 description is the raw
// image, and its one sample, which the chunk offset and sample size tables place, is the coded data. The sample of
// the timed-metadata track (CTMD) holds more of the maker note, among it the colour data: the levels and balances.

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/streams/stream.h"
#include "metadata/records/exif.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_models.h"
#include "raw/containers/containers.h"
#include "raw/file_info.h"
#include "raw/vendor_reader.h"

namespace {

using namespace std::string_view_literals;

/// The extended type of Canon's box in the movie box.
constexpr std::array<uint8_t, 16> kCanonBox = {0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0,
                                               0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};
/// A CRAW sample entry's own fields before its boxes: those of a visual sample entry, then four bytes of Canon's.
constexpr uint64_t kSampleEntryFields = 82;
constexpr uint64_t kCMP1Size = 32;  ///< The fields of a CMP1 box that describe the stream.

struct Box {
  std::string type;
  uint64_t start;  ///< Of its contents.
  uint64_t size;   ///< Of its contents.
};

/// The boxes between `start` and `end`; a box that claims to run past `end` ends the list.
std::vector<Box> Boxes(dng_stream& stream, uint64_t start, uint64_t end) {
  std::vector<Box> boxes;
  const uint64_t length = end - start;
  dng_sub_stream view = stream.SubStream(start, length);
  uint64_t at = 0;
  while (length - at >= 8) {
    uint64_t size = view.Get_uint32();
    std::string type = view.GetText(4);
    uint64_t header = 8;
    if (size == 1) {
      if (length - at < 16) break;
      size = view.Get_uint64();
      header = 16;
    } else if (size == 0) {
      size = length - at;
    }
    if (size < header || size > length - at) break;
    boxes.push_back({std::move(type), start + at + header, size - header});
    view.TakeSubStream(size - header);
    at += size;
  }
  return boxes;
}

std::optional<Box> Find(const std::vector<Box>& boxes, std::string_view type) {
  const auto found = std::ranges::find(boxes, type, &Box::type);
  if (found == boxes.end()) return std::nullopt;
  return *found;
}

struct Track {
  std::array<int32_t, 13> fStream{};
  bool fHasStream = false;
  bool fIsMetadata = false;  ///< A timed-metadata track.
  uint64_t fOffset = 0;      ///< Of its first sample.
  uint64_t fSize = 0;
};

/// The CMP1 box's description, as the codec takes it.
std::array<int32_t, 13> ReadCMP1(dng_stream& stream, const Box& box) {
  RequireFormat(box.size >= kCMP1Size, "CMP1 box too short");
  dng_sub_stream view = stream.SubStream(box.start, box.size);
  view.Get_uint32();  // The box's own fields.
  std::array<int32_t, 13> values{};
  values[0] = view.Get_uint16();  // version
  view.Get_uint16();
  for (size_t i = 1; i <= 4; ++i) values[i] = static_cast<int32_t>(view.Get_uint32());
  const uint8_t bits = view.Get_uint8();
  const uint8_t planes = view.Get_uint8();
  const uint8_t coding = view.Get_uint8();
  const uint8_t flags = view.Get_uint8();
  values[5] = bits;
  values[6] = planes >> 4;
  values[7] = planes & 0xF;
  values[8] = coding >> 4;
  values[9] = coding & 0xF;
  values[10] = flags >> 7;
  values[11] = (flags >> 6) & 1;
  values[12] = static_cast<int32_t>(view.Get_uint32());
  return values;
}

/// Where the track's first sample lies.
void ReadSampleTables(dng_stream& stream, const Box& stsz, const Box& offsets, bool wide, Track& track) {
  dng_sub_stream sizes = stream.SubStream(stsz.start, stsz.size);
  sizes.Get_uint32();  // Version and flags.
  track.fSize = sizes.Get_uint32();
  const uint32_t count = sizes.Get_uint32();
  if (track.fSize == 0 && count > 0 && stsz.size >= 16) track.fSize = sizes.Get_uint32();
  RequireFormat(offsets.size >= 8 + (wide ? 8 : 4), "Chunk offsets missing");
  dng_sub_stream chunks = stream.SubStream(offsets.start, offsets.size);
  chunks.Get_uint32();  // Version and flags.
  chunks.Get_uint32();  // The count of chunks.
  track.fOffset = wide ? chunks.Get_uint64() : chunks.Get_uint32();
}

Track ReadTrack(dng_stream& stream, const Box& trak) {
  Track track;
  std::optional<Box> box = trak;
  for (const char* inner : {"mdia", "minf", "stbl"}) {
    box = Find(Boxes(stream, box->start, box->start + box->size), inner);
    if (!box) return track;
  }
  const auto table = Boxes(stream, box->start, box->start + box->size);
  const auto stsd = Find(table, "stsd");
  const auto stsz = Find(table, "stsz");
  const auto co64 = Find(table, "co64");
  const auto stco = Find(table, "stco");
  if (!stsd || stsd->size < 8 || !stsz || stsz->size < 12 || (!co64 && !stco)) {
    return track;
  }
  const auto entries = Boxes(stream, stsd->start + 8, stsd->start + stsd->size);
  if (Find(entries, "CTMD")) {
    track.fIsMetadata = true;
    ReadSampleTables(stream, *stsz, co64 ? *co64 : *stco, co64.has_value(), track);
    return track;
  }
  const auto entry = Find(entries, "CRAW");
  if (!entry || entry->size < kSampleEntryFields) return track;
  const auto cmp1 = Find(Boxes(stream, entry->start + kSampleEntryFields, entry->start + entry->size), "CMP1");
  if (!cmp1) return track;
  track.fStream = ReadCMP1(stream, *cmp1);
  track.fHasStream = true;
  ReadSampleTables(stream, *stsz, co64 ? *co64 : *stco, co64.has_value(), track);
  return track;
}

/// The TIFF blocks of Canon's box: the camera's directory, then the EXIF and the maker note.
void ParseCanonBox(dng_host& host, dng_stream& stream, zv_info& info, const Box& canon) {
  if (canon.size < kCanonBox.size()) return;
  const auto boxes = Boxes(stream, canon.start + kCanonBox.size(), canon.start + canon.size);
  if (const auto cmt1 = Find(boxes, "CMT1")) {
    dng_sub_stream tiff = stream.SubStream(cmt1->start, cmt1->size);
    try {
      info.dng_info::Parse(host, tiff);
    } catch (const dng_exception& error) {
      if (error.ErrorCode() != kErrorBadFormat && error.ErrorCode() != kErrorEndOfFile) throw;
    }
  }
  if (const auto cmt2 = Find(boxes, "CMT2")) {
    dng_sub_stream tiff = stream.SubStream(cmt2->start, cmt2->size);
    info.ParseTIFFBlock(host, tiff, kParentExif);
  }
  if (const auto cmt3 = Find(boxes, "CMT3")) {
    dng_sub_stream tiff = stream.SubStream(cmt3->start, cmt3->size);
    info.ParseTIFFBlock(host, tiff, kParentCanonMakerNote);
  }
}

constexpr uint64_t kRecordHeader = 12;  ///< A CTMD record's length, type and six bytes of its own.
constexpr uint64_t kBlockHeader = 8;    ///< A TIFF block's length and tag, within a record.
constexpr uint32_t kTagMakerNote = 0x927C;

/// Records of these types hold TIFF blocks.
bool HoldsBlocks(uint32_t type) { return type >= 7 && type <= 9; }

/// The maker-note blocks of a record's contents, each after its length (which counts its header) and tag.
void ParseRecordBlocks(dng_host& host, dng_stream& record, zv_info& info) {
  while (record.BytesLeft() >= kBlockHeader) {
    const uint64_t size = record.Get_uint32();
    const uint32_t tag = record.Get_uint32();
    if (size < kBlockHeader || size - kBlockHeader > record.BytesLeft()) return;
    dng_sub_stream block = record.TakeSubStream(size - kBlockHeader);
    if (tag == kTagMakerNote) info.ParseTIFFBlock(host, block, kParentCanonMakerNote);
  }
}

/// The maker-note blocks of the timed-metadata sample: records, each after its length (which counts its header) and
/// type; the lengths are little-endian.
void ParseTimedMetadata(dng_host& host, dng_stream& stream, zv_info& info, const Track& track) {
  if (track.fSize == 0) return;
  RequireRoom(stream, track.fOffset, track.fSize);
  dng_sub_stream sample = stream.SubStream(track.fOffset, track.fSize);
  sample.SetLittleEndian();
  while (sample.BytesLeft() >= kRecordHeader) {
    const uint64_t length = sample.Get_uint32();
    const uint32_t type = sample.Get_uint16();
    sample.Skip(kRecordHeader - sizeof(uint32_t) - sizeof(uint16_t));
    if (length < kRecordHeader || length - kRecordHeader > sample.BytesLeft()) return;
    dng_sub_stream record = sample.TakeSubStream(length - kRecordHeader);
    record.SetLittleEndian();
    if (HoldsBlocks(type)) ParseRecordBlocks(host, record, info);
  }
}

bool IsCanonBox(dng_stream& stream, const Box& box) {
  if (box.type != "uuid" || box.size < kCanonBox.size()) return false;
  dng_sub_stream view = stream.SubStream(box.start, kCanonBox.size());
  std::array<uint8_t, 16> id{};
  view.Get(id.data(), id.size());
  return id == kCanonBox;
}

}  // namespace

void ParseCR3(dng_host& host, dng_stream& stream, zv_info& info) {
  stream.SetBigEndian(true);
  info.fMagic = kMagicCanonCR3;
  const auto top = Boxes(stream, 0, stream.Length());
  const auto moov = Find(top, "moov");
  RequireFormat(moov.has_value(), "CR3 file without a movie box");
  const auto movie = Boxes(stream, moov->start, moov->start + moov->size);
  for (const Box& box : movie) {
    if (IsCanonBox(stream, box)) {
      ParseCanonBox(host, stream, info, box);
      break;
    }
  }
  info.fMagic = kMagicCanonCR3;
  stream.SetBigEndian(true);
  if (!info.fExif) info.fExif = host.Make_dng_exif();
  if (!info.fShared) info.fShared = host.Make_dng_shared();
  AssignCameraCode(*info.fExif, *info.fShared);

  uint64_t largest = 0;
  std::optional<Track> metadata;
  for (const Box& box : movie) {
    if (box.type != "trak") continue;
    const Track track = ReadTrack(stream, box);
    if (track.fIsMetadata && !metadata) metadata = track;
    const uint64_t pixels = uint64_t{static_cast<uint32_t>(track.fStream[1])} * static_cast<uint32_t>(track.fStream[2]);
    if (!track.fHasStream || pixels <= largest) continue;
    largest = pixels;
    info.fCR3 = {true, track.fStream, track.fOffset, track.fSize};
  }
  // Damage here costs the levels, not the picture.
  if (metadata) {
    try {
      ParseTimedMetadata(host, stream, info, *metadata);
    } catch (const dng_exception& error) {
      if (error.ErrorCode() != kErrorBadFormat && error.ErrorCode() != kErrorEndOfFile) throw;
    }
  }
  info.fExif->PostParse();
  stream.SetBigEndian(true);
}
