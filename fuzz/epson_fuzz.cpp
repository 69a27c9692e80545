// A TIFF file of an Epson model, with the maker-note values that the reader uses taken from the input.

#include "raw/camera_data/epson_bodies.h"
#include "raw/epson/epson_reader.h"
#include "raw_reader_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const RawReaderInput input(data, size);
  zv_host host;
  host.fReadPreviews = input.Byte(0) & 4;
  dng_stream stream(input.fFile);
  try {
    zv_info info;
    if (!ParseRawFile(host, stream, info)) return 0;
    auto& shared = static_cast<zv_shared&>(*info.fShared);
    const auto bodies = EpsonBodies();
    shared.fCameraCode = bodies[input.Byte(0) % bodies.size()].fCode;
    shared.fEpson.fWidth = input.Word(1);
    shared.fEpson.fHeight = input.Word(3);
    shared.fEpson.fPreview = {input.Word(5), input.Word(7)};
    shared.fEpson.fBlackLevels = {static_cast<uint16_t>(input.Word(9)), 0, 0, 0};
    ReadEpson(host, stream, info);
  } catch (const dng_exception&) {
  }
  return 0;
}
