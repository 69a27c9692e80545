// The private data of a Leaf back, as the back writes it into the first directory of its file: the input is the
// entry's value.

#include <cstdint>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "raw/file_info.h"

namespace {

void Put(std::vector<uint8_t>& bytes, uint32_t value, int size) {
  for (int i = size - 1; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

/// A big-endian TIFF whose first directory holds the make and the entry, followed by the entry's bytes.
std::vector<uint8_t> FileWithLeafData(const uint8_t* data, size_t size) {
  constexpr uint32_t kFirstIFD = 8;
  constexpr uint32_t kMake = kFirstIFD + 2 + 2 * 12 + 4;
  std::vector<uint8_t> bytes = {'M', 'M', 0, 42};
  Put(bytes, kFirstIFD, 4);
  Put(bytes, 2, 2);
  const auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
    Put(bytes, tag, 2);
    Put(bytes, type, 2);
    Put(bytes, count, 4);
    Put(bytes, value, 4);
  };
  entry(271, 2, 5, kMake);
  entry(34310, 7, static_cast<uint32_t>(size), kMake + 5);
  Put(bytes, 0, 4);
  bytes.insert(bytes.end(), {'L', 'e', 'a', 'f', 0});
  bytes.insert(bytes.end(), data, data + size);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file = FileWithLeafData(data, size);
  try {
    zv_host host;
    dng_stream stream(file.data(), file.size());
    zv_info info;
    info.Parse(host, stream);
    info.PostParse(host);
  } catch (const dng_exception&) {
  }
  return 0;
}
