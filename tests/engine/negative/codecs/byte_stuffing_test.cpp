#include "negative/codecs/byte_stuffing.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "foundation/host/engine_host.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Unstuffed {
  Bytes fBytes;
  size_t fUsed = 0;
  bool fEndsInMarker = false;
  bool operator==(const Unstuffed&) const = default;
};

Unstuffed InOrder(Bytes bytes) {
  const UnstuffedBytes result = UnstuffBytes(bytes.data(), bytes.size(), false);
  bytes.resize(result.fKept);
  return {bytes, result.fUsed, result.fEndsInMarker};
}

Unstuffed OnThreads(Bytes bytes, size_t partBytes) {
  zv_host host;
  host.SetThreadCount(4);
  const UnstuffedBytes result = UnstuffBytesOnThreads(host, bytes.data(), bytes.size(), partBytes);
  bytes.resize(result.fKept);
  return {bytes, result.fUsed, result.fEndsInMarker};
}

/// Coded bytes in which every `spacing`th byte or so is a stuffed 0xFF.
Bytes Stuffed(size_t count, uint32_t spacing, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes;
  while (bytes.size() < count) {
    if (random() % spacing == 0) {
      bytes.push_back(0xFF);
      bytes.push_back(0);
    } else {
      bytes.push_back(static_cast<uint8_t>(random() % 0xFF));
    }
  }
  bytes.resize(count);
  return bytes;
}

// The parts meet anywhere: within a stuffed pair, at a marker or at a 0xFF that ends the data. Where a part's move
// would pass the part before, one thread moves them all.
TEST(ByteStuffing, ThreadsLeaveWhatOneThreadLeaves) {
  struct Case {
    const char* fName;
    uint32_t fSpacing;
    size_t fPart;
    std::vector<std::pair<size_t, uint8_t>> fChanges;  ///< Bytes set after the stuffing.
  };
  const Case cases[] = {
      {"sparse stuffing", 200, 1000, {}},
      {"dense stuffing", 3, 97, {}},
      {"a pair across each part's end", 5, 64, {{62, 1}, {63, 0xFF}, {64, 0}, {126, 1}, {127, 0xFF}, {128, 0}}},
      {"a marker at a part's end", 7, 100, {{298, 1}, {299, 0xFF}, {300, 0xD9}}},
      {"a marker at a part's start", 7, 100, {{299, 1}, {300, 0xFF}, {301, 0xD9}}},
      {"a marker after a stuffed pair", 7, 100, {{449, 1}, {450, 0xFF}, {451, 0}, {452, 0xFF}, {453, 0xFF}}},
      {"a 0xFF that ends the data", 9, 128, {{4998, 1}, {4999, 0xFF}}},
      {"moves that pass the part before", 1, 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fName);
    Bytes bytes = Stuffed(5000, c.fSpacing, c.fSpacing);
    for (const auto& [at, value] : c.fChanges) bytes[at] = value;
    const Unstuffed expected = InOrder(bytes);
    EXPECT_EQ(OnThreads(bytes, c.fPart), expected);
    EXPECT_EQ(OnThreads(bytes, bytes.size()), expected) << "one part";
  }
}

}  // namespace
