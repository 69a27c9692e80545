#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "foundation/core/heap.h"

class dng_memory_allocator;

/// A base for classes whose objects have an identity.
class dng_uncopyable {
 public:
  dng_uncopyable(const dng_uncopyable&) = delete;
  dng_uncopyable& operator=(const dng_uncopyable&) = delete;

 protected:
  dng_uncopyable() = default;
  ~dng_uncopyable() = default;
};

/// Uninitialised bytes from the engine's heap, for short-lived buffers. Holds null while its size is 0.
class dng_memory_data {
 public:
  dng_memory_data() = default;
  explicit dng_memory_data(size_t count, size_t elementSize = 1) { Allocate(count, elementSize); }

  /// Drops the present contents. Sizes beyond 32 bits raise kErrorOverflow. Returns whether the bytes are zeros, as
  /// memory that was never handed out is.
  bool Allocate(size_t count, size_t elementSize = 1);
  void Clear() { fBytes.reset(); }

  template <class T = uint8_t>
  T* Buffer() {
    return static_cast<T*>(fBytes.get());
  }
  template <class T = uint8_t>
  const T* Buffer() const {
    return static_cast<const T*>(fBytes.get());
  }

 private:
  struct Release {
    void operator()(void* bytes) const { HeapFree(bytes); }
  };
  std::unique_ptr<void, Release> fBytes;
};

/// A large buffer from an allocator, uninitialised. It starts on a multiple of kAlignment and is followed by kPadding
/// spare bytes, so that vector loops may run over its end.
class dng_memory_block : dng_uncopyable {
 public:
  static constexpr uint32_t kAlignment = 32;
  static constexpr uint32_t kPadding = 128;

  virtual ~dng_memory_block() = default;

  uint32_t LogicalSize() const { return fLogicalSize; }
  /// Whether every byte was 0 when the block was made, so that whoever wants zeros need not write them.
  bool StartsZeroed() const { return fStartsZeroed; }

  template <class T = uint8_t>
  T* Buffer() {
    return static_cast<T*>(fBuffer);
  }
  template <class T = uint8_t>
  const T* Buffer() const {
    return static_cast<const T*>(fBuffer);
  }

  template <class T = uint8_t>
  std::span<T> Span() {
    return {Buffer<T>(), fLogicalSize / sizeof(T)};
  }
  template <class T = uint8_t>
  std::span<const T> Span() const {
    return {Buffer<T>(), fLogicalSize / sizeof(T)};
  }

  std::unique_ptr<dng_memory_block> Clone(dng_memory_allocator& allocator) const;

 protected:
  explicit dng_memory_block(uint32_t logicalSize) : fLogicalSize(logicalSize) {}

  /// The bytes that a subclass must obtain, and hand to SetStorage, for this block.
  uint32_t PhysicalSize() const;
  void SetStorage(void* storage, bool zeroed = false);

 private:
  uint32_t fLogicalSize;
  bool fStartsZeroed = false;
  void* fBuffer = nullptr;
};

class dng_malloc_block final : public dng_memory_block {
 public:
  explicit dng_malloc_block(uint32_t logicalSize);

 private:
  dng_memory_data fStorage;
};

/// The source of large buffers, which a host may replace. May be used from any thread.
class dng_memory_allocator {
 public:
  virtual ~dng_memory_allocator() = default;

  /// Raises kErrorOverflow for sizes beyond 32 bits and kErrorMemoryFull when the memory cannot be had.
  virtual std::unique_ptr<dng_memory_block> Allocate(size_t size);

  /// Null on failure.
  virtual void* Malloc(size_t size) { return HeapAllocate(size); }
  virtual void Free(void* memory) { HeapFree(memory); }

  /// A new block that holds a copy of the bytes.
  std::unique_ptr<dng_memory_block> AllocateCopy(std::span<const uint8_t> bytes);
};

/// The allocator of the raw engine's hosts.
class zv_memory_allocator final : public dng_memory_allocator {};

/// Serves whoever is given no allocator.
dng_memory_allocator& DefaultAllocator();
