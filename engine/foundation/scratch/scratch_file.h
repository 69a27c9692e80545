#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "foundation/core/memory.h"

class zv_directory;

/// A private temporary file that any number of threads read and write at once. It has no name from the moment it
/// is made, so nobody else can open it, and it vanishes however the process ends.
class zv_os_concurrent_stream : dng_uncopyable {
 public:
  /// Raises kErrorOpenFile.
  explicit zv_os_concurrent_stream(const zv_directory& folder);
  ~zv_os_concurrent_stream();

  /// These raise kErrorReadFile and kErrorWriteFile unless every byte was moved.
  void Read(std::span<uint8_t> bytes, uint64_t offset) const;
  void Write(std::span<const uint8_t> bytes, uint64_t offset) const;

 private:
  int fDescriptor;
};

struct zv_scratch_slot {
  uint64_t offset = 0;
  uint32_t size = 0;
};

/// A heap of slots in a temporary file. A freed slot serves the next tile of its size. For any number of threads.
class zv_scratch_file {
 public:
  explicit zv_scratch_file(const zv_directory& folder) : fStream(folder) {}

  /// To the engine the disk is only more memory, so a failed transfer raises kErrorMemoryFull.
  zv_scratch_slot Write(std::span<const uint8_t> bytes, uint32_t slotSize);
  void Read(const zv_scratch_slot& slot, std::span<uint8_t> bytes) const;
  void Free(const zv_scratch_slot& slot) noexcept;

 private:
  zv_scratch_slot TakeSlot(uint32_t size);

  zv_os_concurrent_stream fStream;
  std::mutex fMutex;
  uint64_t fEnd = 0;
  std::map<uint32_t, std::vector<uint64_t>> fFreeOffsetsBySize;
};
