#include "foundation/host/parallel_read.h"

#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/core/memory.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/streams/stream.h"

namespace {

/// A huge page's worth at least: smaller parts would cost a call each for little, and those of threads that start at
/// once would share the huge pages that each faults.
constexpr uint64_t kPartBytes = uint64_t{2} << 20;
constexpr uint64_t kSmallPage = 4096;

}  // namespace

std::unique_ptr<dng_memory_block> ReadOnThreads(dng_host& host, dng_stream& stream, uint64_t offset, uint64_t count) {
  const auto end = SafeAddChecked<uint64_t>(offset, count);
  if (!end || *end > stream.Length()) ThrowDngError(kErrorEndOfFile);
  std::unique_ptr<dng_memory_block> block = host.Allocate(SafeCast<size_t>(count));
  auto* const bytes = block->Buffer<uint8_t>();
  const uint64_t threads = host.PerformAreaTaskThreads();
  if (count <= kPartBytes || threads < 2 || !stream.ReadsConcurrently()) {
    stream.SetReadPosition(offset);
    stream.Get(bytes, SafeCast<size_t>(count));
    return block;
  }
  // As many parts for each thread: 10 huge pages' worth on 8 threads left a second round of 2 parts, which the other
  // threads waited for.
  const uint64_t rounds = std::max<uint64_t>(1, count / (threads * kPartBytes));
  const uint64_t partBytes = RoundUpToMultiple(CeilDivide(count, threads * rounds), kSmallPage);
  ParallelFor(host, SafeCast<uint32_t>(CeilDivide(count, partBytes)), [&](uint32_t part, uint32_t) {
    const uint64_t first = part * partBytes;
    const uint64_t size = std::min(partBytes, count - first);
    stream.GetConcurrently(offset + first, {bytes + first, SafeCast<size_t>(size)});
  });
  return block;
}
