#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/core/memory.h"

struct zv_row_buffer_layout {
  uint32_t fRows = 1;
  uint32_t fPlanes = 1;
  uint32_t fWidthBytes = 0;
  uint32_t fAlignment = 16;  ///< Of the distance between planes.
  /// Spare bytes before the first row and after the last.
  uint32_t fLeadingBytes = 0;
  uint32_t fTrailingBytes = 0;
};

/// A ring of rows for one thread. They start as zeros and keep what is written to them.
class zv_row_buffers {
 public:
  /// If this fails, the earlier rows stay.
  void Allocate(dng_memory_allocator& allocator, const zv_row_buffer_layout& layout);
  void Release() { *this = {}; }

  uint32_t RowCount() const { return static_cast<uint32_t>(fRows.size()); }
  /// In bytes, from one plane of a row to the next.
  uint32_t Stride() const { return fStride; }

  template <typename T>
  T* Row(uint32_t row, uint32_t plane = 0) const {
    return reinterpret_cast<T*>(fRows[row] + size_t{plane} * fStride);
  }

  /// The last of the first `count` rows becomes row 0, and those before it move up by one.
  void Rotate(uint32_t count);

 private:
  uint32_t fStride = 0;
  std::unique_ptr<dng_memory_block> fBlock;
  std::vector<uint8_t*> fRows;
};
