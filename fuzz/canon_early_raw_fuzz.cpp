// A TIFF file of Canon's first two professional bodies, with the raw data's offset taken from the input.

#include "raw/camera_data/camera_codes.h"
#include "raw/canon/early_raw_reader.h"
#include "raw_reader_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const RawReaderInput input(data, size);
  zv_host host;
  dng_stream stream(input.fFile);
  try {
    zv_info info;
    if (!ParseRawFile(host, stream, info)) return 0;
    auto& shared = static_cast<zv_shared&>(*info.fShared);
    shared.fCameraCode = input.Byte(0) % 2 == 0 ? camera::kCanonEOS1D : camera::kCanonEOS1Ds;
    shared.fCanon.fRawDataOffset = input.Word(1) | input.Byte(3) << 16;
    shared.fCanon.fColorTemperature = input.Word(4);
    ReadCanonRaw(host, stream, info);
  } catch (const dng_exception&) {
  }
  return 0;
}
