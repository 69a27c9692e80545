#include "negative/tiff/engine_shared.h"

bool zv_shared::ParseMakerNoteTag(dng_stream&, dng_exif&, const TagEntry&) { return false; }
