#include "foundation/core/errors.h"
#include "foundation/streams/stream.h"
#include "metadata/records/exif.h"
#include "metadata/records/tag_parsing.h"
#include "negative/tiff/shared.h"

// The input is a run of entries, each followed by its value, so that no mutation is wasted on offsets.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint32_t kParents[] = {kParentIFD0, kParentExif, kParentGPS, kParentInteroperability};
  zv_exif exif;
  dng_shared shared;
  dng_stream stream(data, size);
  stream.SetBigEndian(size % 2 == 0);
  try {
    while (stream.BytesLeft() > 0) {
      const uint8_t kind = stream.Get_uint8();
      exif.ParseTag(stream, shared, {kParents[kind % 4], stream.Get_uint16(), kind / 16U, stream.Get_uint8()});
    }
  } catch (const dng_exception&) {
  }
  exif.PostParse();

  const std::string_view text = AsText({data, size});
  exif.ParseExifTextInfo(text, size % 3 == 0);
  exif.fDateTime.ReadIso8601(text);
  for (const dng_date_time_info& date : {exif.fDateTime, exif.fDateTimeOriginal}) {
    date.WriteIso8601();
    date.WriteIptcTime();
  }
  return 0;
}
