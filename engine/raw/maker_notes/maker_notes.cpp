#include "raw/maker_notes/maker_notes.h"

#include "foundation/core/errors.h"
#include "foundation/streams/tag_type.h"
#include "metadata/records/exif.h"
#include "negative/tiff/engine_shared.h"
#include "raw/maker_notes/note_values.h"

namespace {

/// Whether a failure is the entry's own, which leaves its values as they were, or one that must end the reading.
bool IsDamage(const dng_exception& error) {
  return error.ErrorCode() == kErrorBadFormat || error.ErrorCode() == kErrorEndOfFile ||
         error.ErrorCode() == kErrorOverflow;
}

using Parser = bool (*)(zv_shared&, zv_note_values&);

bool ParseNikonInItsOrder(zv_shared& shared, zv_note_values& values) {
  return ParseNikonNoteTag(shared, values, values.Stream().BigEndian());
}

/// The parser of the entries of a directory, or null for the directories of others.
Parser ParserFor(uint32_t parent) {
  switch (parent) {
    case kParentCanonMakerNote: return ParseCanonNoteTag;
    case kParentNikonMakerNote: return ParseNikonInItsOrder;
    case kParentEpsonMakerNote: return ParseEpsonNoteTag;
    case kParentPanasonicRAW: return ParsePanasonicTag;
    case kParentPentaxMakerNote: return ParsePentaxNoteTag;
    case kParentHasselbladMakerNote: return ParseHasselbladNoteTag;
    case kParentKodakMakerNote: return ParseKodakNoteTag;
    case kParentKodakDCR: return ParseKodakCompactTag;
    case kParentKodakKDC: return ParseKodakBodyTag;
    case kParentIFD0:
    case kParentLeafMOS: return ParseLeafDataTag;
    case kParentFujiMakerNote: return ParseFujifilmNoteTag;
    case kParentSonyMakerNote: return ParseSonyNoteTag;
    case kParentSonyPrivate:
    case kParentSonyEnciphered: return ParseSonyPrivateTag;
    case kParentSamsungMakerNote: return ParseSamsungNoteTag;
    default:
      return parent >= kParentOlympusMakerNote && parent <= kParentOlympusRawInfo ? ParseOlympusNoteTag : nullptr;
  }
}

/// Sony's raw files give some of their values in the image directories, under numbers of their own.
bool IsSonyRawTag(const dng_exif& exif, const TagEntry& tag) {
  constexpr uint32_t kFirst = 0x7000;
  constexpr uint32_t kLast = 0x7FFF;
  const bool inImage =
      tag.fParent == kParentIFD0 || (tag.fParent >= kParentFirstSubIFD && tag.fParent <= kParentLastSubIFD);
  if (tag.fCode < kFirst || tag.fCode > kLast || !inImage) return false;
  return exif.fMake.StartsWith("SONY") || exif.fMake.StartsWith("HASSELBLAD");
}

/// The directories of the file itself, where Samsung keeps the place of its row offsets.
bool IsFileDirectory(uint32_t parent) {
  return parent == kParentIFD0 || (parent >= kParentFirstSubIFD && parent <= kParentLastSubIFD) ||
         (parent >= kParentFirstChainedIFD && parent <= kParentLastChainedIFD);
}

}  // namespace

bool ParseMakerNoteTag(zv_shared& shared, dng_stream& stream, dng_exif& exif, const TagEntry& tag) {
  const bool samsungPointer = (tag.fCode == 0xA010 || tag.fCode == 0xA011) && IsFileDirectory(tag.fParent) &&
                              tag.fType == kTypeLong && tag.fCount == 1;
  const Parser parse = samsungPointer            ? ParseSamsungIFDTag
                       : IsSonyRawTag(exif, tag) ? ParseSonyPrivateTag
                                                 : ParserFor(tag.fParent);
  if (!parse) return false;
  // A reader that must tell an entry that cannot be read from one that the note lacks learns of it.
  const auto markUnread = [&] {
    if (tag.fParent == kParentPentaxMakerNote) MarkUnreadPentaxTag(shared, tag);
  };
  if (TagTypeSize(tag.fType) == 0 || tag.fCount == 0) {
    markUnread();
    return false;
  }
  try {
    zv_note_values values(stream, tag);
    return parse(shared, values);
  } catch (const dng_exception& error) {
    // One damaged entry of a maker note must not keep the picture from opening, unless its reader needs it.
    if (!IsDamage(error)) throw;
    markUnread();
    return true;
  }
}
