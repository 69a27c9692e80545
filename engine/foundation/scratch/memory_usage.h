#pragma once

#include <atomic>
#include <cstdint>

/// What tiles and images take up, in bytes.
struct zv_memory_usage {
  uint64_t fBookkeepingBytes = 0;
  uint64_t fMemoryBytes = 0;
  uint64_t fDiskBytes = 0;
  uint64_t fReservedDiskBytes = 0;  ///< What writing out the unsaved tiles would add.
  uint32_t fImageCount = 0;

  zv_memory_usage& operator+=(const zv_memory_usage& other) { return Add(other, 1); }
  zv_memory_usage& operator-=(const zv_memory_usage& other) { return Add(other, -1); }
  bool operator==(const zv_memory_usage&) const = default;

 private:
  zv_memory_usage& Add(const zv_memory_usage& other, int sign) {
    fBookkeepingBytes += sign * other.fBookkeepingBytes;
    fMemoryBytes += sign * other.fMemoryBytes;
    fDiskBytes += sign * other.fDiskBytes;
    fReservedDiskBytes += sign * other.fReservedDiskBytes;
    fImageCount += sign * other.fImageCount;
    return *this;
  }
};

struct zv_memory_stats {
  /// The full size of every tiled image that exists, views and clones included, wherever its pixels are.
  static inline std::atomic<int64_t> fImageBytes = 0;
  /// What the pictures that renders deliver have taken since the process started, beside the tiled images.
  static inline std::atomic<uint64_t> fImageBufferBytes = 0;
  /// The KiB of those pictures made while the option "printImageBufferAllocs" was on.
  static inline std::atomic<uint64_t> fCountedImageBufferKiB = 0;
};

/// Notes a picture that a render delivers, of `bytes`, in the statistics; with "printImageBufferAllocs" it is counted
/// and logged as well.
void NoteImageBufferAllocation(uint64_t bytes);
