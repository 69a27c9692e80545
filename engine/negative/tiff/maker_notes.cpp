// How dng_info finds the directories in the maker notes of the various camera makers.

#include <algorithm>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "foundation/streams/stream.h"
#include "negative/tiff/info.h"

using namespace std::string_view_literals;

namespace {

using MakerNoteArea = dng_info::MakerNoteArea;

// The entry count and one entry, which is where the second entry of a directory at 0 would begin.
// A shorter area cannot hold a directory.
constexpr uint64_t kMinDirectorySize = TagEntryPosition(0, 1);
// Enough for the longest prefix, Panasonic's 12 bytes, and for the fixed fields that the finders
// read from the header, which end at byte 12.
constexpr uint64_t kHeaderSize = 16;
/// Far more than any camera writes.
constexpr uint32_t kMaxDirectories = 256;

// What the offsets in a note's entries count from: the base that the area came with, or the note's
// own first byte.
enum class Base { kFile, kNote };
// Where the byte order comes from: the stream as it stands, a fixed big-endian order, or a mark in
// the two bytes before the directory.
enum class Order { kFile, kBigEndian, kMarked };

/// A note with a fixed header. A byte-order mark, where there is one, is the last thing in it.
struct HeaderRule {
  std::string_view fPrefix;
  ParentCode fParent;
  // Counted from the note's first byte. With Order::kMarked it must be at least 2 and within
  // kHeaderSize, since the mark is read just before it from the copied header.
  uint32_t fDirectoryStart;
  Base fBase = Base::kFile;
  Order fOrder = Order::kFile;
};

// The first match wins. Prefixes with zero bytes inside need the sv suffix, because a plain
// literal would end at its first zero and match far more notes.
constexpr HeaderRule kHeaderRules[] = {
    {"EPSON\0\1\0"sv, kParentEpsonMakerNote, 8},
    {"LEICA\0\0\0"sv, kParentLeicaMakerNote, 8, Base::kNote},
    {"LEICA0\3\0"sv, kParentLeicaMakerNote, 8, Base::kNote},
    {"LEICA\0\1\0"sv, kParentLeicaMakerNote, 8, Base::kNote},
    {"LEICA\0\4\0"sv, kParentLeicaMakerNote, 8, Base::kNote},
    {"LEICA\0\5\0"sv, kParentLeicaMakerNote, 8, Base::kNote},
    {"LEICA\0\6\0"sv, kParentLeicaMakerNote, 8, Base::kNote},
    {"LEICA\0\2\xFF"sv, kParentLeicaMakerNote, 8},
    {"LEICA\0\2\0"sv, kParentLeicaMakerNote, 8},
    {"OLYMP", kParentOlympusMakerNote, 8},
    {"Panasonic\0\0\0"sv, kParentPanasonicMakerNote, 12},
    {"AOC\0"sv, kParentPentaxMakerNote, 6, Base::kFile, Order::kMarked},
    {"PENTAX", kParentPentaxMakerNote, 10, Base::kNote, Order::kMarked},
    {"RICOH", kParentRicohMakerNote, 8, Base::kFile, Order::kBigEndian},
    {"Ricoh", kParentRicohMakerNote, 8, Base::kFile, Order::kBigEndian},
};

/// A note that only the camera's make identifies.
struct MakeRule {
  // Compared with the start of the make, so "NIKON" also covers a make that goes on after it.
  std::string_view fMake;
  ParentCode fParent;
  Base fBase = Base::kFile;
  // Bytes that must open the note and are skipped before its directory. When empty, it demands and
  // skips nothing.
  std::string_view fHeader = {};
};

constexpr MakeRule kMakeRules[] = {
    {"NIKON", kParentNikonMakerNote},
    {"CANON", kParentCanonMakerNote},
    {"MINOLTA", kParentMinoltaMakerNote},
    {"KONICA MINOLTA", kParentMinoltaMakerNote},
    {"SONY", kParentSonyMakerNote},
    {"EASTMAN KODAK", kParentKodakMakerNote},
    {"Mamiya", kParentMamiyaMakerNote},
    {"Hasselblad", kParentHasselbladMakerNote},
    {"Samsung", kParentSamsungMakerNote, Base::kNote},
    {"CASIO COMPUTER", kParentCasioMakerNote, Base::kNote, "QVC\0\0\0"sv},
};

// What a finder hands to ParseMakerNote: the parent code for the entries, the area from the
// directory on, and the byte order to read it in.
struct Directory {
  ParentCode fParent;
  MakerNoteArea fArea;
  bool fBigEndian;
};

/// What is left of an area from `start` on; empty if nothing is.
MakerNoteArea Rest(MakerNoteArea area, uint64_t start, Base base) {
  // The base is taken before fOffset moves, so it is the note's start and not the directory's. A
  // note at 1000 with its directory at 8 gets base 1000 and offset 1008.
  if (base == Base::kNote) area.fOffsetBase = static_cast<int64_t>(area.fOffset);
  area.fOffset += start;
  // Without the clamp the unsigned size would wrap: a start of 12 in an area of 10 bytes must
  // leave 0.
  area.fSize -= std::min(start, area.fSize);
  return area;
}

// Reads at most `count` bytes, cut to the area and to the stream's end. Callers compare the result
// with what they expect, so a note that is cut short simply fails to match.
std::string TextAt(dng_stream& stream, const MakerNoteArea& area, uint64_t count) {
  // Has to come before the length is worked out, where an offset past the end would make the
  // subtraction wrap.
  if (area.fOffset < stream.FirstPosition() || area.fOffset > stream.Length()) return {};
  const uint64_t length = std::min({area.fSize, count, stream.Length() - area.fOffset});
  return stream.SubStream(area.fOffset, length).GetText(length);
}

// The number at byte 8 is the directory's distance from the note's start. Offsets count from that
// start too, and the directory is read as little-endian whatever the file's own order.
std::optional<Directory> FindFujiDirectory(dng_stream& header, const MakerNoteArea& note) {
  header.SetReadPosition(8);
  const uint32_t start = header.Get_uint32();
  // The distance itself ends at byte 12, so a smaller one would put the directory inside the
  // header.
  if (start < 12) return std::nullopt;
  return Directory{kParentFujiMakerNote, Rest(note, start, Base::kNote), false};
}

/// After ten bytes the note is a TIFF file of its own.
std::optional<Directory> FindNikonDirectory(dng_stream& stream, const MakerNoteArea& note) {
  constexpr uint32_t kTIFFHeaderSize = 8;
  const MakerNoteArea file = Rest(note, 10, Base::kFile);
  if (file.fSize < kTIFFHeaderSize) return std::nullopt;

  // The area's size is only a claim, so the eight bytes are checked against the stream as well.
  // Position goes first, to keep the subtraction from wrapping.
  if (file.fOffset < stream.FirstPosition() || file.fOffset > stream.Length() ||
      stream.Length() - file.fOffset < kTIFFHeaderSize) {
    return std::nullopt;
  }
  dng_sub_stream header = stream.SubStream(file.fOffset, kTIFFHeaderSize);
  const auto bigEndian = ReadBigEndianMark(header);
  if (!bigEndian) return std::nullopt;
  // The magic number and the directory's offset are stored in the order that the mark names, so it
  // has to be set before either is read.
  header.SetBigEndian(*bigEndian);
  if (header.Get_uint16() != kMagicTIFF) return std::nullopt;
  const uint32_t start = header.Get_uint32();
  if (start < kTIFFHeaderSize) return std::nullopt;
  // `file` begins at the embedded TIFF header, so Base::kNote makes that header the base. For a
  // note at 1000 and a start of 8, the directory is at 1018 and offsets count from 1010.
  return Directory{kParentNikonMakerNote, Rest(file, start, Base::kNote), *bigEndian};
}

// After the eight-byte name come a byte-order mark and a version, and the directory follows at
// once. The finder therefore uses the header's position after both reads, 12, as the start.
std::optional<Directory> FindOlympusDirectory(dng_stream& header, const MakerNoteArea& note) {
  constexpr uint16_t kVersion = 3;
  header.SetReadPosition(8);
  const auto bigEndian = ReadBigEndianMark(header);
  if (!bigEndian) return std::nullopt;
  header.SetBigEndian(*bigEndian);
  if (header.Get_uint16() != kVersion) return std::nullopt;
  return Directory{kParentOlympusMakerNote, Rest(note, header.Position(), Base::kNote), *bigEndian};
}

// `bigEndian` comes in as the stream's order and stays so unless the rule fixes another or a mark
// is found.
Directory FindDirectory(const HeaderRule& rule, dng_stream& header, const MakerNoteArea& note, bool bigEndian) {
  if (rule.fOrder == Order::kBigEndian) bigEndian = true;
  if (rule.fOrder == Order::kMarked) {
    // For the rule with "AOC" the mark is at 4, and for the one with "PENTAX" at 8.
    header.SetReadPosition(rule.fDirectoryStart - 2);
    bigEndian = ReadBigEndianMark(header).value_or(bigEndian);
  }
  return {rule.fParent, Rest(note, rule.fDirectoryStart, rule.fBase), bigEndian};
}

// The codes have these meanings only under the Olympus parent. Both ways of storing such a
// directory, by offset and as an entry's bytes, are resolved here.
std::optional<ParentCode> OlympusSubDirectory(const TagEntry& tag) {
  if (tag.fParent != kParentOlympusMakerNote) return std::nullopt;
  switch (tag.fCode) {
    case 0x2010: return kParentOlympusEquipment;
    case 0x2020: return kParentOlympusCameraSettings;
    case 0x2030: return kParentOlympusRawDevelopment;
    case 0x2040: return kParentOlympusImageProcessing;
    case 0x2050: return kParentOlympusFocusInfo;
    case 0x3000: return kParentOlympusRawInfo;
    default: return std::nullopt;
  }
}

/// The directories that an entry of a note points to: Olympus's, typed as such, and Kodak's camera facts, given as a
/// plain offset.
std::optional<ParentCode> NoteSubDirectory(const TagEntry& tag) {
  constexpr uint32_t kTagKodakCameraInfo = 0xFF00;
  // Tested before the type, because this entry need not be typed as a directory. Its target keeps
  // the Kodak parent code, so the same code inside it is followed again, up to kMaxDirectories.
  if (tag.fParent == kParentKodakMakerNote && tag.fCode == kTagKodakCameraInfo) return kParentKodakMakerNote;
  if (tag.fType != kTypeIFD) return std::nullopt;
  return OlympusSubDirectory(tag);
}

/// Nothing says that a note holds a directory at all, so it must look like one. Canon pads its own with blank entries.
bool HasKnownTypes(dng_stream& entries, uint64_t offset, uint32_t count, uint32_t parentCode) {
  for (uint32_t i = 0; i < count; ++i) {
    // Only the type is used, so the offset base can be 0.
    const uint32_t type = ReadTagEntry(entries, TagEntryPosition(offset, i), 0, parentCode).fType;
    // One unknown type refuses the whole directory before any of its entries has been handed on.
    if (TagTypeSize(type) == 0 && !(type == 0 && parentCode == kParentCanonMakerNote)) return false;
  }
  return true;
}

/// Hands the records an entry of a note whose value lies past the file's end with no bytes to read: each fails on it as
/// on any entry that it cannot read, and a reader that needs the entry learns that it is damaged, not absent.
void ParseUnheldTag(dng_shared& shared, dng_exif& exif, const TagEntry& tag) {
  dng_stream nothing(std::span<const uint8_t>{});
  (void)shared.ParseTag(nothing, exif, tag);
}

}  // namespace

void dng_info::ParseMakerNote(dng_host& host, dng_stream& stream, const MakerNoteArea& note) {
  std::string text = TextAt(stream, note, kHeaderSize);
  // Zeros fill up a short note, so the finders can read their fixed positions. A Fuji note cut off
  // after its name then has a start of 0 and is refused.
  text.resize(kHeaderSize);
  dng_stream header(AsBytes(text));

  std::optional<Directory> directory;
  const HeaderRule* rule =
      std::ranges::find_if(kHeaderRules, [&](const HeaderRule& r) { return text.starts_with(r.fPrefix); });
  // The three notes with finders of their own go before the table's rule, since "OLYMPUS" followed
  // by a zero also matches the "OLYMP" rule, which puts the directory at 8 instead of 12.
  if (text.starts_with("FUJIFILM")) {
    directory = FindFujiDirectory(header, note);
  } else if (text.starts_with("Nikon\0\2"sv)) {
    // Takes the stream, because the embedded TIFF header spans bytes 10 to 18 and so runs past the
    // copied header.
    directory = FindNikonDirectory(stream, note);
  } else if (text.starts_with("OLYMPUS\0"sv)) {
    directory = FindOlympusDirectory(header, note);
  } else if (rule != std::end(kHeaderRules)) {
    directory = FindDirectory(*rule, header, note, stream.BigEndian());
  } else {
    // Does its own parsing and leaves `directory` empty, so nothing is parsed twice below.
    ParseHeaderlessMakerNote(host, stream, note);
  }

  if (!directory) return;
  const TempBigEndian order(stream, directory->fBigEndian);
  ParseMakerNoteIFD(host, stream, directory->fArea, directory->fParent);
}

void dng_info::ParseHeaderlessMakerNote(dng_host& host, dng_stream& stream, MakerNoteArea note) {
  const MakeRule* rule =
      std::ranges::find_if(kMakeRules, [&](const MakeRule& r) { return fExif->fMake.StartsWith(r.fMake); });
  if (rule == std::end(kMakeRules) || TextAt(stream, note, rule->fHeader.size()) != rule->fHeader) return;

  // Only Mamiya links one directory to the next.
  note = Rest(note, rule->fHeader.size(), rule->fBase);
  // Remembering the offsets ends a chain that links back to a directory already visited.
  for (std::set<uint64_t> seen; seen.insert(note.fOffset).second;) {
    ParseMakerNoteIFD(host, stream, note, rule->fParent);
    // A directory that is refused leaves the link at 0, which ends the chain as well.
    if (rule->fParent != kParentMamiyaMakerNote || fMakerNoteNextIFD == 0) return;
    note.fOffset = static_cast<uint64_t>(note.fOffsetBase) + fMakerNoteNextIFD;
  }
}

// Returns false where the area does not look like a directory, so that a caller can treat the
// entry that led here as a plain value. Entries are read through a window of their own, which
// keeps their position apart from the stream's as values are visited.
bool dng_info::ParseMakerNoteIFD(dng_host& host, dng_stream& stream, const MakerNoteArea& area, uint32_t parentCode) {
  fMakerNoteNextIFD = 0;
  if (area.fSize < kMinDirectorySize || area.fOffset >= stream.Length() || area.fOffset < stream.FirstPosition()) {
    return false;
  }
  const uint64_t size = std::min(area.fSize, stream.Length() - area.fOffset);
  // The count runs across nested and linked directories alike, so it also stops a directory that
  // points back to itself from recursing without end.
  if (size < kMinDirectorySize || fMakerNoteDirectories == kMaxDirectories) return false;
  ++fMakerNoteDirectories;

  // A window keeps the stream's positions, which is why entries are addressed from area.fOffset
  // and not from 0.
  dng_sub_stream entries = stream.Window(area.fOffset, size);
  const uint32_t count = entries.Get_uint16();
  if (count == 0 || size < TagEntryPosition(0, count)) return false;
  if (!HasKnownTypes(entries, area.fOffset, count, parentCode)) return false;

  for (uint32_t i = 0; i < count; ++i) {
    const TagEntry tag = ReadTagEntry(entries, TagEntryPosition(area.fOffset, i), area.fOffsetBase, parentCode);
    if (tag.fType == 0) continue;
    if (!tag.IsInline() && !tag.LiesWithin(area.fMinOffset, area.fMaxOffset)) {
      // A value elsewhere in the file is another's.
      if (fShared && fExif && !tag.LiesWithin(0, stream.Length())) ParseUnheldTag(*fShared, *fExif, tag);
      continue;
    }

    if (const auto subParent = NoteSubDirectory(tag);
        subParent && tag.fCount == 1 && (tag.fType == kTypeIFD || tag.fType == kTypeLong)) {
      MakerNoteArea sub = area;
      // Relies on ReadTagEntry leaving the window at the entry's value field, so nothing may read
      // `entries` in between.
      sub.fOffset = static_cast<uint64_t>(area.fOffsetBase) + entries.Get_uint32();
      // Past fMaxOffset this wraps, so the size means something only once inBounds holds.
      sub.fSize = area.fMaxOffset - sub.fOffset;
      const bool inBounds = sub.fOffset >= area.fMinOffset && sub.fOffset < area.fMaxOffset;
      // A target that is no directory falls through, and the entry is offered as an ordinary
      // value.
      if (inBounds && ParseMakerNoteIFD(host, stream, sub, *subParent)) continue;
    }

    stream.SetReadPosition(tag.fOffset);
    ParseTag(host, stream, FileRecords(), tag);
  }

  // The link is optional, as an area may end right after its entries. It is read last because
  // nested directories overwrite fMakerNoteNextIFD.
  if (size >= TagEntryPosition(0, count) + sizeof(uint32_t)) {
    entries.SetReadPosition(TagEntryPosition(area.fOffset, count));
    fMakerNoteNextIFD = entries.Get_uint32();
  }
  return true;
}

/// Some makers store directories as the bytes of an entry.
void dng_info::ParseNestedMakerNote(dng_host& host, dng_stream& stream, const TagEntry& tag) {
  constexpr uint32_t kTagRicohCameraInfo = 0x2001;
  constexpr std::string_view kRicohHeader = "[Ricoh Camera Info]";
  if (tag.fType != kTypeUndefined || tag.fCount < kMinDirectorySize) return;

  // Values may lie anywhere from the entry's bytes to the stream's end, and offsets keep the base
  // of the note around them.
  MakerNoteArea area = {tag.fOffset, tag.fCount, tag.fOffsetBase, tag.fOffset, stream.Length()};
  if (tag.fParent == kParentLeicaMakerNote) {
    ParseMakerNoteIFD(host, stream, area, kParentLeicaMakerNote);
  } else if (const auto subParent = OlympusSubDirectory(tag)) {
    // For Olympus the directory may run on past the entry's own count.
    area.fSize = stream.Length() - tag.fOffset;
    ParseMakerNoteIFD(host, stream, area, *subParent);
  } else if (tag.fParent == kParentRicohMakerNote && tag.fCode == kTagRicohCameraInfo &&
             TextAt(stream, area, kRicohHeader.size()) == kRicohHeader) {
    // One more byte follows the 19 of the header, so the directory begins at 20.
    area = Rest(area, kRicohHeader.size() + 1, Base::kFile);
    // Here values must lie between the directory and the entry's end, a tighter range than the one
    // set above.
    area.fMinOffset = area.fOffset;
    area.fMaxOffset = tag.fOffset + tag.fCount;
    ParseMakerNoteIFD(host, stream, area, kParentRicohCameraInfo);
  }
}
