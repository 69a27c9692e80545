/*
 * Keeps the one memory manager through which the codec's objects and buffers are allocated and
 * freed. The mutex orders initialisation and termination.
 */
#include "jpeg/common/memory.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

constexpr ZQJPEGMemoryManager defaultZQJPEGMemoryManager = {
    .allocate = [](void*, size_t size, uint32_t) { return std::malloc(size); },
    .free = [](void*, void* block, uint32_t) { std::free(block); },
};

std::mutex gLibraryMutex;
std::atomic<bool> gInitialized = false;
ZQJPEGMemoryManager gMemoryManager = defaultZQJPEGMemoryManager;

}  // namespace

ZQJPEGError ZQJPEGLibInit(const ZQJPEGMemoryManager* memoryManager) {
  if (memoryManager && !(memoryManager->allocate && memoryManager->free)) return eZQJPEGErrorInvalidArgument;
  const std::lock_guard lock(gLibraryMutex);
  // The first call decides: until ZQJPEGLibTerminate, later ones succeed but leave the manager as
  // it is. The struct is copied, so the caller need not keep it.
  if (!gInitialized) {
    gMemoryManager = memoryManager ? *memoryManager : defaultZQJPEGMemoryManager;
    gInitialized = true;
  }
  return eZQJPEGErrorNone;
}

// Blocks must be freed before this, since Free uses the manager installed at that moment, and a
// custom manager's block would otherwise reach std::free.
ZQJPEGError ZQJPEGLibTerminate() {
  const std::lock_guard lock(gLibraryMutex);
  gInitialized = false;
  gMemoryManager = defaultZQJPEGMemoryManager;
  return eZQJPEGErrorNone;
}

namespace ZQJPEG::Impl {

bool IsLibraryInitialized() { return gInitialized; }

void* Allocate(size_t size, uint32_t flags) {
  void* block = gMemoryManager.allocate(gMemoryManager.context, size, flags);
  if (!block) throw std::bad_alloc();
  return block;
}

void Free(void* block, uint32_t flags) {
  if (block) gMemoryManager.free(gMemoryManager.context, block, flags);
}

}  // namespace ZQJPEG::Impl
