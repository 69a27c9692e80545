#include "negative/tiff/engine_shared.h"

bool zv_shared::ParseTag(dng_stream& stream, dng_exif& exif, const TagEntry& tag) {
  return dng_shared::ParseTag(stream, exif, tag) || ParseMakerNoteTag(stream, exif, tag);
}

bool zv_shared::Parse_ifd0(dng_stream& stream, dng_exif& exif, const TagEntry& tag) {
  if (tag.fCode != kTagImageResources) return dng_shared::Parse_ifd0(stream, exif, tag);
  fImageResources = TagLocation::Of(tag);
  return true;
}
