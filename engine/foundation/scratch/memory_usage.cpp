/*
 * Adds each delivered picture to the process-wide totals, and logs it if the option is on.
 */
#include "foundation/scratch/memory_usage.h"

#include "foundation/platform/log.h"
#include "foundation/platform/switches.h"

void NoteImageBufferAllocation(uint64_t bytes) {
  zv_memory_stats::fImageBufferBytes += bytes;
  if (!PrintImageBufferAllocsSwitch()) return;
  constexpr uint64_t kBytesPerKiB = 1024;
  // Each picture is rounded down to whole KiB, so 1500 bytes count as 1.
  const uint64_t total = zv_memory_stats::fCountedImageBufferKiB += bytes / kBytesPerKiB;
  LogPrintf("Image buffer of %llu bytes; %llu KiB counted\n", static_cast<unsigned long long>(bytes),
            static_cast<unsigned long long>(total));
}
