// A TIFF file of a Mamiya body, with the maker-note values that the reader uses taken from the input, read for a
// preview, which may take the camera's own picture, or in full.

#include "raw/camera_data/mamiya_bodies.h"
#include "raw/mamiya/reader.h"
#include "raw_reader_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const RawReaderInput input(data, size);
  zv_host host;
  host.SetForPreview(input.Byte(9) % 2 != 0);
  dng_stream stream(input.fFile);
  try {
    zv_info info;
    if (!ParseRawFile(host, stream, info)) return 0;
    auto& shared = static_cast<zv_shared&>(*info.fShared);
    const auto bodies = MamiyaBodies();
    shared.fCameraCode = bodies[input.Byte(8) % bodies.size()].fCode;
    shared.fMamiya.fWhiteBalance = {input.Word(0), input.Word(2)};
    shared.fMamiya.fBlackLevels = {uint16_t(input.Word(4)), uint16_t(input.Word(6)), 0, 0};
    ReadMamiya(host, stream, info);
  } catch (const dng_exception&) {
  }
  return 0;
}
