#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "velmora/jpeg.h"

namespace ZQJPEG::Impl {

bool IsLibraryInitialized();

/// Memory from the manager that ZQJPEGLibInit installed; raises std::bad_alloc.
void* Allocate(size_t size, uint32_t flags);
void Free(void* block, uint32_t flags);

/// Base of the objects that the codec makes on the heap.
struct JPEGAllocator {
  static void* operator new(size_t size) { return Allocate(size, eZQJPEGMemoryObject); }
  static void operator delete(void* block) { Free(block, eZQJPEGMemoryObject); }
};

template <class T>
struct BufferAllocator {
  using value_type = T;

  BufferAllocator() = default;
  template <class U>
  explicit BufferAllocator(const BufferAllocator<U>&) {}

  T* allocate(size_t count) { return static_cast<T*>(Allocate(count * sizeof(T), eZQJPEGMemoryBuffer)); }
  void deallocate(T* block, size_t) { Free(block, eZQJPEGMemoryBuffer); }
  void construct(T* place) { ::new (static_cast<void*>(place)) T; }
  bool operator==(const BufferAllocator&) const = default;
};

/// A vector in the library's memory. Growing it without a value leaves numbers unset, so pages that are never
/// written cost nothing.
template <class T>
using Buffer = std::vector<T, BufferAllocator<T>>;

}  // namespace ZQJPEG::Impl
