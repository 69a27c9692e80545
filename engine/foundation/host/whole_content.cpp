#include "foundation/host/whole_content_digest.h"

#include <algorithm>
#include <array>
#include <vector>

#include "foundation/core/byte_order.h"
#include "foundation/core/clones.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/streams/stream.h"

namespace {

/// A part is hashed in eight lanes of 64-bit words, each lane taking every eighth word, so that the lanes' products
/// do not wait for one another and the loop becomes vector code.
constexpr size_t kLanes = 8;
constexpr size_t kStrideBytes = kLanes * sizeof(uint64_t);
/// About 25 µs of hashing: enough to be worth a turn of a thread, few enough bytes that a buffer for each thread costs
/// little, and a 24-megapixel raw still gives every thread many parts.
constexpr uint64_t kPartBytes = 256 << 10;
static_assert(kPartBytes % kStrideBytes == 0);
/// Odd, so that multiplying by it loses nothing, with its bits spread evenly, so that each bit of a word reaches many
/// bits above it.
constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15;
/// Brings the product's well-mixed high bits down into the low ones, which the multiplication alone never reaches.
constexpr int kFold = 29;

using Lanes = std::array<uint64_t, kLanes>;

/// Both steps can be undone, so that a word that differs leaves its lane different whatever follows it.
inline uint64_t Mix(uint64_t lane, uint64_t word) {
  const uint64_t product = (lane ^ word) * kMultiplier;
  return product ^ (product >> kFold);
}

AVX2_CLONES
Lanes HashStrides(const uint8_t* __restrict bytes, size_t strides) {
  Lanes lanes;
  for (size_t lane = 0; lane < kLanes; ++lane) lanes[lane] = lane;
  for (size_t stride = 0; stride < strides; ++stride) {
    const uint8_t* words = bytes + stride * kStrideBytes;
    for (size_t lane = 0; lane < kLanes; ++lane) {
      lanes[lane] = Mix(lanes[lane], LoadLittleEndian<uint64_t>(words + lane * sizeof(uint64_t)));
    }
  }
  return lanes;
}

/// The bytes after the last whole stride go in as one more stride, padded with zeros; the count of bytes, which the
/// caller feeds in as well, tells those zeros from the file's own.
Lanes HashPart(std::span<const uint8_t> bytes) {
  const size_t strides = bytes.size() / kStrideBytes;
  Lanes lanes = HashStrides(bytes.data(), strides);
  const auto rest = bytes.subspan(strides * kStrideBytes);
  if (rest.empty()) return lanes;
  std::array<uint8_t, kStrideBytes> last{};
  std::ranges::copy(rest, last.begin());
  const Lanes tail = HashStrides(last.data(), 1);
  for (size_t lane = 0; lane < kLanes; ++lane) lanes[lane] = Mix(lanes[lane], tail[lane]);
  return lanes;
}

}  // namespace

dng_fingerprint WholeContentDigest(dng_host& host, dng_stream& stream) {
  const uint64_t first = stream.FirstPosition();
  const uint64_t count = stream.Length() - first;
  const uint32_t parts = SafeCast<uint32_t>(CeilDivide(count, kPartBytes));
  std::vector<Lanes> hashes(parts);
  const auto partSize = [&](uint32_t part) {
    return SafeCast<size_t>(std::min(kPartBytes, count - part * kPartBytes));
  };

  if (stream.InMemory()) {
    std::vector<uint8_t> unused;
    const std::span<const uint8_t> bytes = stream.AllBytes(unused);
    ParallelFor(host, parts, [&](uint32_t part, uint32_t) {
      hashes[part] = HashPart(bytes.subspan(part * kPartBytes, partSize(part)));
    });
  } else if (stream.ReadsConcurrently()) {
    std::vector<std::vector<uint8_t>> buffers(host.PerformAreaTaskThreads());
    ParallelFor(host, parts, [&](uint32_t part, uint32_t thread) {
      std::vector<uint8_t>& buffer = buffers[thread];
      buffer.resize(partSize(part));
      stream.GetConcurrently(first + part * kPartBytes, buffer);
      hashes[part] = HashPart(buffer);
    });
  } else {
    std::vector<uint8_t> buffer;
    stream.SetReadPosition(first);
    for (uint32_t part = 0; part < parts; ++part) {
      host.SniffForAbort();
      buffer.resize(partSize(part));
      stream.Get(buffer);
      hashes[part] = HashPart(buffer);
    }
  }

  dng_md5_printer printer;
  printer.ProcessValues(count);
  for (const Lanes& lanes : hashes) printer.Process(lanes.data(), sizeof lanes);
  return printer.Result();
}
