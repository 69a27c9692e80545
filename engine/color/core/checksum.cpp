#include "color/core/checksum.h"

#include <zlib.h>

HuxChecksum& HuxChecksum::Update(std::span<const uint8_t> bytes) {
  // zlib inverts the register on the way in and on the way out.
  if (!bytes.empty()) fRegister = ~static_cast<uint32_t>(crc32_z(~fRegister, bytes.data(), bytes.size()));
  return *this;
}
