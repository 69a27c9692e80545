#pragma once

#include <cstdint>
#include <span>

/// CRC-32 from a start value of the engine's own and without the final inversion.
class HuxChecksum {
 public:
  HuxChecksum& Update(std::span<const uint8_t> bytes);

  /// Feeds each value little-endian.
  template <class... T>
  HuxChecksum& UpdateValues(const T&... values) {
    (Update({reinterpret_cast<const uint8_t*>(&values), sizeof values}), ...);
    return *this;
  }

  /// Never 0.
  uint32_t Result() const { return fRegister == 0 ? 1 : fRegister; }

 private:
  uint32_t fRegister = 0x1BADBABE;
};
