#include <cstdlib>

#include "foundation/core/memory.h"
#include "metadata/records/iptc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dng_iptc first;
  first.Parse({data, size});

  // What we write must be a whole block, whatever went into it.
  first.fDescriptionWriter = "last";
  dng_iptc second;
  second.Parse(first.Spool(DefaultAllocator(), size % 2 == 0)->Span());
  if (second.fDescriptionWriter != "last") std::abort();
  return 0;
}
