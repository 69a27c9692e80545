#pragma once

// Reading the values of one maker-note entry through a view of its own bytes.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "foundation/streams/stream.h"
#include "metadata/records/tag_parsing.h"

class dng_exif;
class zv_shared;

/// The type in which a make's cameras write one of the entries that its parser takes as numbers.
struct NoteFormat {
  uint32_t fCode;
  uint16_t fType;
};

/// The bytes of one entry, which no read can leave. Many makers pack records of fixed fields into one entry; these
/// read such a field by its index, counted in fields of that size from the start.
class zv_note_values {
 public:
  zv_note_values(dng_stream& stream, const TagEntry& tag)
      : fTag(tag), fView(stream.SubStream(tag.fOffset, tag.fCount, TagTypeSize(tag.fType))) {}

  /// Reads the entry as numbers of the type that `formats` gives its code. Many cameras write numbers as an entry of
  /// UNDEFINED or BYTE type, whose bytes are those numbers in the note's byte order; an entry of any other type, or one
  /// whose bytes are no whole count of such numbers, is read as it is stored.
  void ReadAs(std::span<const NoteFormat> formats) {
    const auto format = std::ranges::find(formats, fTag.fCode, &NoteFormat::fCode);
    if (format == formats.end()) return;
    const uint32_t size = TagTypeSize(format->fType);
    const bool untyped = fTag.fType == kTypeUndefined || fTag.fType == kTypeByte;
    if (!untyped || size == 0 || ByteCount() % size != 0) return;
    fTag.fCount = static_cast<uint32_t>(ByteCount() / size);
    fTag.fType = format->fType;
  }

  uint64_t ByteCount() const { return fTag.ByteCount(); }
  const TagEntry& Tag() const { return fTag; }
  /// The entry's view from its first byte, wherever an earlier read left it.
  dng_stream& Stream() {
    fView.SetReadPosition(0);
    return fView;
  }

  std::optional<uint8_t> Uint8(uint32_t index) { return At<uint8_t>(index); }
  std::optional<uint16_t> Uint16(uint32_t index) { return At<uint16_t>(index); }
  std::optional<int16_t> Int16(uint32_t index) { return At<int16_t>(index); }
  std::optional<uint32_t> Uint32(uint32_t index) { return At<uint32_t>(index); }
  std::optional<int32_t> Int32(uint32_t index) { return At<int32_t>(index); }

 private:
  template <class T>
  std::optional<T> At(uint32_t index) {
    const uint64_t offset = uint64_t{index} * sizeof(T);
    if (offset + sizeof(T) > ByteCount()) return std::nullopt;
    dng_sub_stream field = fView.SubStream(offset, sizeof(T));
    if constexpr (sizeof(T) == 1) return static_cast<T>(field.Get_uint8());
    if constexpr (sizeof(T) == 2) return static_cast<T>(field.Get_uint16());
    return static_cast<T>(field.Get_uint32());
  }

  TagEntry fTag;
  dng_sub_stream fView;
};

// The parsers of each make's entries. Each returns whether it took the entry.
bool ParseCanonNoteTag(zv_shared& shared, zv_note_values& values);
bool ParseNikonNoteTag(zv_shared& shared, zv_note_values& values, bool bigEndian);
bool ParseEpsonNoteTag(zv_shared& shared, zv_note_values& values);
bool ParsePanasonicTag(zv_shared& shared, zv_note_values& values);
bool ParseOlympusNoteTag(zv_shared& shared, zv_note_values& values);
bool ParsePentaxNoteTag(zv_shared& shared, zv_note_values& values);
/// Keeps a Pentax entry whose bytes cannot be read at all, as they lie past the file or there are none, as damaged
/// where its reader must tell it from an entry that the note lacks.
void MarkUnreadPentaxTag(zv_shared& shared, const TagEntry& tag);
bool ParseHasselbladNoteTag(zv_shared& shared, zv_note_values& values);
bool ParseKodakNoteTag(zv_shared& shared, zv_note_values& values);
bool ParseKodakCompactTag(zv_shared& shared, zv_note_values& values);
bool ParseKodakBodyTag(zv_shared& shared, zv_note_values& values);
bool ParseLeafDataTag(zv_shared& shared, zv_note_values& values);
bool ParseFujifilmNoteTag(zv_shared& shared, zv_note_values& values);
bool ParseSonyNoteTag(zv_shared& shared, zv_note_values& values);
/// The entries of Sony's private directories, and those of its raw files' own directories.
bool ParseSonyPrivateTag(zv_shared& shared, zv_note_values& values);
bool ParseSamsungNoteTag(zv_shared& shared, zv_note_values& values);
/// The raw directory's pointer to the table of row offsets, tags 0xA010 and 0xA011.
bool ParseSamsungIFDTag(zv_shared& shared, zv_note_values& values);
