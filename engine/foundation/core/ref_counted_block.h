#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "foundation/core/memory.h"

/// Bytes that copies of the handle share until one of them writes. Each handle may belong to a different thread.
class dng_ref_counted_block {
 public:
  dng_ref_counted_block() = default;
  explicit dng_ref_counted_block(std::span<const uint8_t> bytes);

  /// New, uninitialised bytes.
  void Allocate(size_t size);
  void Clear() { fBlock.reset(); }

  bool IsEmpty() const { return !fBlock; }
  uint32_t LogicalSize() const { return fBlock ? fBlock->LogicalSize() : 0; }

  template <class T = uint8_t>
  std::span<const T> Span() const {
    return fBlock ? fBlock->Span<T>() : std::span<T>();
  }

  /// Takes a private copy first if the bytes are shared. Not to be kept across a copy of the handle.
  template <class T = uint8_t>
  std::span<T> WriteableSpan() {
    EnsureWriteable();
    return fBlock ? fBlock->Span<T>() : std::span<T>();
  }
  void EnsureWriteable();

  /// Compares the bytes.
  bool operator==(const dng_ref_counted_block& other) const;

 private:
  std::shared_ptr<dng_memory_block> fBlock;
};
