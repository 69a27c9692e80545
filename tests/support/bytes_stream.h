#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "velmora/types.h"

namespace test {

/// Bytes in memory as the application hands a picked file to the engine. The bytes must outlive it.
class BytesStream final : public Velmora::IRandomAccessStream {
 public:
  explicit BytesStream(std::span<const uint8_t> bytes) : fBytes(bytes) {}
  uint64_t Size() override { return fBytes.size(); }
  bool ReadAt(uint64_t offset, std::span<uint8_t> bytes) override {
    if (offset > fBytes.size() || bytes.size() > fBytes.size() - offset) return false;
    std::copy_n(fBytes.begin() + ptrdiff_t(offset), bytes.size(), bytes.begin());
    return true;
  }

 private:
  std::span<const uint8_t> fBytes;
};

}  // namespace test
