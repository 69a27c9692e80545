// A PNG file from its chunks to its pixels. The checksums are made right first, so that a changed byte reaches the
// reader instead of being refused by its check; the odd sizes keep one wrong, so that refusing is tried too.

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/host/config.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "ingest/readers.h"
#include "raw/file_info.h"

namespace {

uint32_t GetBig32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

void PutBig32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

/// Rewrites the checksum of every whole chunk after the signature.
void MendChecksums(std::vector<uint8_t>& file) {
  constexpr size_t kSignatureBytes = 8, kLengthBytes = 4, kTypeBytes = 4, kChecksumBytes = 4;
  for (size_t at = kSignatureBytes; at + kLengthBytes + kTypeBytes + kChecksumBytes <= file.size();) {
    const uint64_t length = GetBig32(&file[at]);
    const uint64_t checked = kTypeBytes + length;
    if (at + kLengthBytes + checked + kChecksumBytes > file.size()) return;
    uint8_t* const type = &file[at + kLengthBytes];
    PutBig32(type + checked, static_cast<uint32_t>(crc32_z(0, type, checked)));
    at += kLengthBytes + checked + kChecksumBytes;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!GetEngineConfig()) {
    zv_config config;
    config.fMaxImagePixels = 1 << 18;
    config.fUseSharedSettings = config.fUseSharedProfiles = false;
    InstallEngineConfig(config);
  }

  std::vector<uint8_t> file(data, data + size);
  if (size % 2 == 0) MendChecksums(file);
  zv_host host;
  host.SetThreadCount(1);
  dng_stream stream(file.data(), file.size());
  try {
    zv_info info;
    info.Parse(host, stream);
    info.PostParse(host);
    static_cast<void>(ReadPNG(host, stream, info));
  } catch (const dng_exception&) {
  }
  return 0;
}
