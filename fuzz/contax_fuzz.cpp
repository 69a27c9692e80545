// Any bytes as a Contax raw file.

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "raw/contax/contax_reader.h"
#include "raw/file_info.h"
#include "raw/vendor_reader.h"

// Forces the Contax magic after parsing, whatever format was recognised, so that the reader runs
// on any input whose parsing does not throw. A dng_exception ends the run normally.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv_host host;
  host.SetThreadCount(1);
  dng_stream stream(data, size);
  try {
    zv_info info;
    info.Parse(host, stream);
    info.PostParse(host);
    info.fMagic = kMagicContax;
    ReadContax(host, stream, info);
  } catch (const dng_exception&) {
  }
  return 0;
}
