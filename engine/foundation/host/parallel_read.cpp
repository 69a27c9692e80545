#include "foundation/host/parallel_read.h"

#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/core/memory.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/streams/stream.h"

namespace {

/// A huge page's worth: fewer parts would leave threads idle, more would cost a call each for little.
constexpr uint64_t kPartBytes = uint64_t{2} << 20;

}  // namespace

std::unique_ptr<dng_memory_block> ReadOnThreads(dng_host& host, dng_stream& stream, uint64_t offset, uint64_t count) {
  const auto end = SafeAddChecked<uint64_t>(offset, count);
  if (!end || *end > stream.Length()) ThrowDngError(kErrorEndOfFile);
  std::unique_ptr<dng_memory_block> block = host.Allocate(SafeCast<size_t>(count));
  auto* const bytes = block->Buffer<uint8_t>();
  const uint64_t parts = (count + kPartBytes - 1) / kPartBytes;
  if (parts < 2 || host.PerformAreaTaskThreads() < 2 || !stream.ReadsConcurrently()) {
    stream.SetReadPosition(offset);
    stream.Get(bytes, SafeCast<size_t>(count));
    return block;
  }
  ParallelFor(host, SafeCast<uint32_t>(parts), [&](uint32_t part, uint32_t) {
    const uint64_t first = part * kPartBytes;
    const uint64_t size = std::min(kPartBytes, count - first);
    stream.GetConcurrently(offset + first, {bytes + first, SafeCast<size_t>(size)});
  });
  return block;
}
