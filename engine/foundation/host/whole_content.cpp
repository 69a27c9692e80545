#include "foundation/host/whole_content.h"

#include <algorithm>
#include <array>
#include <vector>

#include "foundation/core/memory.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/streams/stream.h"

namespace {

constexpr uint64_t kPartBytes = 256 << 10;
/// What a thread reads and digests at a turn: as many parts as FingerprintsOf digests at once, which cost it no more
/// than fewer would, and 4 MiB, two huge pages' worth, so that threads that start at once do not fault the same huge
/// pages of the fresh block.
constexpr uint32_t kPartsInARun = 16;

/// Reads the parts of the content in order, where the stream can read no other way.
void ReadInOrder(dng_host& host, dng_stream& stream, uint8_t* destination, uint64_t count) {
  stream.SetReadPosition(stream.FirstPosition());
  for (uint64_t done = 0; done < count; done += kPartBytes) {
    host.SniffForAbort();
    stream.Get(destination + done, SafeCast<size_t>(std::min(kPartBytes, count - done)));
  }
}

}  // namespace

zv_whole_content ReadWholeContent(dng_host& host, dng_stream& stream) {
  zv_whole_content content;
  const uint64_t first = stream.FirstPosition();
  const uint64_t count = stream.Length() - first;
  // Null where the bytes are in place already.
  uint8_t* destination = nullptr;
  if (stream.InMemory()) {
    std::vector<uint8_t> unused;
    content.fBytes = stream.AllBytes(unused);
  } else if (count > 0) {
    content.fStorage = host.Allocate(SafeCast<size_t>(count));
    destination = content.fStorage->Buffer<uint8_t>();
    content.fBytes = {destination, SafeCast<size_t>(count)};
    if (!stream.ReadsConcurrently()) {
      ReadInOrder(host, stream, destination, count);
      destination = nullptr;
    }
  }

  const uint32_t parts = SafeCast<uint32_t>(CeilDivide(count, kPartBytes));
  std::vector<dng_fingerprint> digests(parts);
  ParallelFor(host, CeilDivide(parts, kPartsInARun), [&](uint32_t run, uint32_t) {
    const uint32_t firstPart = run * kPartsInARun;
    std::array<std::span<const uint8_t>, kPartsInARun> bytes;
    const uint32_t runParts = std::min(kPartsInARun, parts - firstPart);
    for (uint32_t i = 0; i < runParts; ++i) {
      const uint64_t offset = uint64_t{firstPart + i} * kPartBytes;
      bytes[i] = content.fBytes.subspan(offset, SafeCast<size_t>(std::min(kPartBytes, count - offset)));
      if (destination) stream.GetConcurrently(first + offset, {destination + offset, bytes[i].size()});
    }
    FingerprintsOf(std::span(bytes).first(runParts), std::span(digests).subspan(firstPart, runParts));
  });

  dng_md5_printer printer;
  printer.ProcessValues(count);
  for (const dng_fingerprint& digest : digests) printer.Process(digest);
  content.fDigest = printer.Result();
  return content;
}
