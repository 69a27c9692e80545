// Whole CR3 files: their boxes, the camera's directory and the CRX stream of the main image.

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "raw/canon/cr3_reader.h"
#include "raw/file_info.h"
#include "raw_reader_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv_host host;
  try {
    dng_stream stream(std::span(data, size));
    zv_info info;
    if (!ParseRawFile(host, stream, info)) return 0;
    ReadCanonCR3(host, stream, info);
  } catch (const dng_exception&) {
  }
  return 0;
}
