/*
 * Reports the processors open to this process and the machine's memory, with fallbacks where the
 * system gives no answer. Counts are kept from first use, so later affinity changes go unnoticed.
 */
#include "foundation/platform/machine.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace {

uint32_t CountLogicalProcessors() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
  return std::max(1u, std::thread::hardware_concurrency());
}

bool CoresRunTwoThreads() { return std::ifstream("/sys/devices/system/cpu/smt/active").get() == '1'; }

}  // namespace

uint32_t ProcessorCount(bool logical) {
  static const uint32_t logicalCount = CountLogicalProcessors();
  if (logical) return logicalCount;
  // Rounding up keeps a lone allowed thread from counting as no core: 1 gives 1, and 7 give 4.
  static const uint32_t physicalCount = CoresRunTwoThreads() ? (logicalCount + 1) / 2 : logicalCount;
  return physicalCount;
}

uint64_t GetPhysicalMemorySize() {
  constexpr uint64_t kAssumedSize = uint64_t{4} << 30;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : kAssumedSize;
}
