// An MRW file of a Minolta model, with the camera and the maker note's preview taken from the input.

#include <span>

#include "raw/camera_data/minolta_bodies.h"
#include "raw/minolta/reader.h"
#include "raw_reader_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const RawReaderInput input(data, size);
  zv_host host;
  host.fReadPreviews = input.Byte(0) & 0x80;
  dng_stream stream(input.fFile);
  try {
    zv_info info;
    if (!ParseRawFile(host, stream, info)) return 0;
    auto& shared = static_cast<zv_shared&>(*info.fShared);
    const std::span<const zv_minolta_body> bodies = MinoltaBodies();
    shared.fCameraCode = bodies[input.Byte(0) % bodies.size()].fCode;
    shared.fMakerNotePreview = {input.Word(1), input.Word(3)};
    ReadMinolta(host, stream, info);
  } catch (const dng_exception&) {
  }
  return 0;
}
