/*
 * Offers each tag to the base record first and passes what it declines to one parser shared by the
 * whole process.
 */
#include "negative/tiff/engine_shared.h"

#include "foundation/core/errors.h"

namespace {

constinit zv_maker_note_parser gParseMakerNoteTag = nullptr;

}  // namespace

void InstallMakerNoteParser(zv_maker_note_parser parse) { gParseMakerNoteTag = parse; }

bool zv_shared::ParseTag(dng_stream& stream, dng_exif& exif, const TagEntry& tag) {
  if (dng_shared::ParseTag(stream, exif, tag)) return true;
  // Checked only here, so a missing parser shows up at the first tag that the base declines.
  Require(gParseMakerNoteTag != nullptr, "The maker notes' parser is not installed");
  return gParseMakerNoteTag(*this, stream, exif, tag);
}

bool zv_shared::Parse_ifd0(dng_stream& stream, dng_exif& exif, const TagEntry& tag) {
  if (tag.fCode != kTagImageResources) return dng_shared::Parse_ifd0(stream, exif, tag);
  fImageResources = TagLocation::Of(tag);
  return true;
}
