#pragma once

#include "negative/tiff/engine_shared.h"

/// The makers' notes and private directories, as zv_maker_note_parser describes them, for InstallMakerNoteParser.
bool ParseMakerNoteTag(zv_shared& shared, dng_stream& stream, dng_exif& exif, const TagEntry& tag);
