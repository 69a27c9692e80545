#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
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
  uint32_t part = 0;  ///< Which of the scratch file's streams holds it.
};

/// A heap of slots in a temporary file. A freed slot serves the next tile of its size. For any number of threads.
///
/// The file is several streams: a file system lets one writer at a time into a file, and the threads that wait for
/// it spin in the kernel, so when every thread of a render writes tiles out at once, each takes a stream that no other
/// is writing to.
class zv_scratch_file {
 public:
  explicit zv_scratch_file(const zv_directory& folder);
  ~zv_scratch_file();

  /// To the engine the disk is only more memory, so a failed transfer raises kErrorMemoryFull.
  zv_scratch_slot Write(std::span<const uint8_t> bytes, uint32_t slotSize);
  void Read(const zv_scratch_slot& slot, std::span<uint8_t> bytes) const;
  void Free(const zv_scratch_slot& slot) noexcept;

 private:
  struct Part;

  Part& PartToWrite();

  std::vector<std::unique_ptr<Part>> fParts;
  std::atomic<uint32_t> fNextPart = 0;
};
