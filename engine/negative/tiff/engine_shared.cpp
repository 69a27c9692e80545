#include "negative/tiff/engine_shared.h"

bool zv_shared::Parse_ifd0(dng_stream& stream, dng_exif& exif, const TagEntry& tag) {
  switch (tag.fCode) {
    case kTagICCProfile: fICCProfile = TagLocation::Of(tag); return true;
    case kTagColorMap: fColorMap = TagLocation::Of(tag); return true;
    case kTagImageResources: fImageResources = TagLocation::Of(tag); return true;
    default: return dng_shared::Parse_ifd0(stream, exif, tag);
  }
}
