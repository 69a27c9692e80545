#include "foundation/core/errors.h"
#include "negative/tiff/engine_shared.h"
#include "raw/maker_notes/note_values.h"

namespace {

/// Whether a failure is the entry's own, which leaves its values as they were, or one that must end the reading.
bool IsDamage(const dng_exception& error) {
  return error.ErrorCode() == kErrorBadFormat || error.ErrorCode() == kErrorEndOfFile ||
         error.ErrorCode() == kErrorOverflow;
}

}  // namespace

bool zv_shared::ParseMakerNoteTag(dng_stream& stream, dng_exif&, const TagEntry& tag) {
  if (TagTypeSize(tag.fType) == 0 || tag.fCount == 0) return false;
  try {
    zv_note_values values(stream, tag);
    switch (tag.fParent) {
      case kParentCanonMakerNote: return ParseCanonNoteTag(*this, values);
      case kParentNikonMakerNote: return ParseNikonNoteTag(*this, values, stream.BigEndian());
      case kParentEpsonMakerNote: return ParseEpsonNoteTag(*this, values);
      case kParentPanasonicRAW: return ParsePanasonicTag(*this, values);
      default: return false;
    }
  } catch (const dng_exception& error) {
    // One damaged entry of a maker note must not keep the picture from opening.
    if (!IsDamage(error)) throw;
    return true;
  }
}
