// Fujifilm's maker note: of all that the camera records of its settings, the readers use the dynamic range that it
// developed the shot for.

#include "metadata/records/tag_reader.h"
#include "negative/tiff/engine_shared.h"
#include "raw/maker_notes/note_values.h"

namespace {

enum FujifilmTag : uint32_t {
  kTagFujifilmDevelopmentDynamicRange = 0x1403,  ///< In percent of the sensor's own: 100, 200, 400, 800 or 1600.
};

constexpr NoteFormat kFujifilmFormats[] = {{kTagFujifilmDevelopmentDynamicRange, kTypeShort}};

bool IsDynamicRange(uint32_t percent) {
  return percent == 100 || percent == 200 || percent == 400 || percent == 800 || percent == 1600;
}

}  // namespace

bool ParseFujifilmNoteTag(zv_shared& shared, zv_note_values& values) {
  values.ReadAs(kFujifilmFormats);
  const TagEntry& tag = values.Tag();
  const TagReader read(values.Stream(), tag);
  switch (tag.fCode) {
    case kTagFujifilmDevelopmentDynamicRange: {
      const auto percent = read.Next<uint32_t>();
      if (IsDynamicRange(percent)) shared.fFujifilm.fDynamicRange = percent;
      return true;
    }
    default: return false;
  }
}
