// Epson's maker note, which follows the layout of Olympus's older notes.

#include "metadata/records/tag_reader.h"
#include "negative/tiff/engine_shared.h"
#include "raw/maker_notes/note_values.h"

namespace {

// Fills the image's width and height in the shared record: ParseEpsonNoteTag first applies the
// listed LONG formats to the entry, then reads it through a TagReader into fEpson, and returns
// false for a code it does not handle.
enum EpsonTag : uint32_t {
  kTagEpsonImageWidth = 0x020B,
  kTagEpsonImageHeight = 0x020C,
};

constexpr NoteFormat kEpsonFormats[] = {{kTagEpsonImageWidth, kTypeLong}, {kTagEpsonImageHeight, kTypeLong}};

}  // namespace

bool ParseEpsonNoteTag(zv_shared& shared, zv_note_values& values) {
  values.ReadAs(kEpsonFormats);
  switch (values.Tag().fCode) {
    case kTagEpsonImageWidth: return TagReader(values.Stream(), values.Tag())(shared.fEpson.fWidth);
    case kTagEpsonImageHeight: return TagReader(values.Stream(), values.Tag())(shared.fEpson.fHeight);
    default: return false;
  }
}
