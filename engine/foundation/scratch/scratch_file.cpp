/*
 * Stores tiles in unnamed temporary files, spread over several parts so that threads can write at
 * the same time. Write picks a part, takes a slot in it and returns the slot, which the caller
 * needs for Read and must hand to Free once. Transfers name their own offset, so readers share a
 * descriptor without a lock.
 */
#include "foundation/scratch/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "foundation/core/errors.h"
#include "foundation/platform/file_system.h"

namespace {

/// Repeats pread or pwrite until every byte has been moved.
template <typename Byte, typename Call>
bool Transfer(Call call, int descriptor, std::span<Byte> bytes, uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t moved = call(descriptor, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    // A signal may interrupt the call before anything has moved; that is no failure, so it is
    // tried again.
    if (moved < 0 && errno == EINTR) continue;
    // Zero means the end of the file when reading. Treating it as failure also keeps the loop from
    // running forever.
    if (moved <= 0) return false;
    bytes = bytes.subspan(moved);
    offset += moved;
  }
  return true;
}

}  // namespace

zv_os_concurrent_stream::zv_os_concurrent_stream(const zv_directory& folder) {
  constexpr std::string_view kSuffix = ".tmp";
  std::string path = folder.Path().Str() + "zv_sdk_XXXXXX" + std::string(kSuffix);
  // Made exclusively, under an unguessable name, and for the owner only.
  fDescriptor = mkostemps(path.data(), kSuffix.size(), O_CLOEXEC);
  if (fDescriptor < 0) ThrowDngError(kErrorOpenFile, path);
  // Without its name the file lives on through the descriptor alone, so the system reclaims the
  // space even if the process crashes.
  unlink(path.c_str());
}

zv_os_concurrent_stream::~zv_os_concurrent_stream() { close(fDescriptor); }

void zv_os_concurrent_stream::Read(std::span<uint8_t> bytes, uint64_t offset) const {
  if (!Transfer(pread, fDescriptor, bytes, offset)) ThrowDngError(kErrorReadFile);
}

void zv_os_concurrent_stream::Write(std::span<const uint8_t> bytes, uint64_t offset) const {
  if (!Transfer(pwrite, fDescriptor, bytes, offset)) ThrowDngError(kErrorWriteFile);
}

/// A stream and its free slots. Its writer holds `fWriting`; readers need nothing.
struct zv_scratch_file::Part {
  Part(const zv_directory& folder, uint32_t index) : fStream(folder), fIndex(index) {}

  // Only a freed slot of exactly the same size is reused; slots are not split or merged. Taking
  // 4096, 4096 and 8192 bytes gives offsets 0, 4096 and 8192, and once the first is freed, the
  // next 4096 go to offset 0.
  zv_scratch_slot TakeSlot(uint32_t size) {
    const std::lock_guard lock(fMutex);
    std::vector<uint64_t>& offsets = fFreeOffsetsBySize[size];
    if (offsets.empty()) {
      fEnd += size;
      return {fEnd - size, size, fIndex};
    }
    const zv_scratch_slot slot = {offsets.back(), size, fIndex};
    offsets.pop_back();
    return slot;
  }

  // Freeing a slot twice would list its offset twice, and two later tiles would overwrite each
  // other.
  void Free(const zv_scratch_slot& slot) noexcept {
    const std::lock_guard lock(fMutex);
    try {
      fFreeOffsetsBySize[slot.size].push_back(slot.offset);
    } catch (const std::bad_alloc&) {
      // The slot stays unused until the file is closed.
    }
  }

  zv_os_concurrent_stream fStream;
  const uint32_t fIndex;
  // Held for a whole write, unlike fMutex, so that freeing a slot need not wait for a transfer.
  std::mutex fWriting;
  std::mutex fMutex;  ///< Guards what follows.
  uint64_t fEnd = 0;
  std::map<uint32_t, std::vector<uint64_t>> fFreeOffsetsBySize;
};

zv_scratch_file::zv_scratch_file(const zv_directory& folder) {
  // As many as the threads that may need memory at once, within reason: each is a descriptor.
  constexpr uint32_t kMostParts = 16;
  // The count of hardware threads may be reported as 0, which the clamp turns into 1.
  const uint32_t count = std::clamp(std::thread::hardware_concurrency(), 1u, kMostParts);
  // One part is essential, so its failure leaves the constructor, and zv_scratch::Start then runs
  // without a scratch system.
  fParts.push_back(std::make_unique<Part>(folder, 0));
  for (uint32_t part = 1; part < count; ++part) {
    try {
      fParts.push_back(std::make_unique<Part>(folder, part));
    } catch (const dng_exception&) {
      break;  // Fewer streams only make writers wait for each other.
    }
  }
}

zv_scratch_file::~zv_scratch_file() = default;

// Returns a part whose fWriting is already locked, and the caller must unlock it. With 4 parts and
// a counter of 6 it tries 2, 3, 0 and 1, then waits for 2.
zv_scratch_file::Part& zv_scratch_file::PartToWrite() {
  const uint32_t first = fNextPart.fetch_add(1, std::memory_order_relaxed);
  for (uint32_t turn = 0; turn < fParts.size(); ++turn) {
    Part& part = *fParts[(first + turn) % fParts.size()];
    if (part.fWriting.try_lock()) return part;
  }
  Part& part = *fParts[first % fParts.size()];
  part.fWriting.lock();
  return part;
}

zv_scratch_slot zv_scratch_file::Write(std::span<const uint8_t> bytes, uint32_t slotSize) {
  Part& part = PartToWrite();
  const std::lock_guard writing(part.fWriting, std::adopt_lock);
  // The slot size must be at least the size of the bytes, or the write would run into the next
  // slot.
  const zv_scratch_slot slot = part.TakeSlot(slotSize);
  if (ErrorCodeOf([&] { part.fStream.Write(bytes, slot.offset); }) == kErrorNone) return slot;
  part.Free(slot);
  ThrowDngError(kErrorMemoryFull, "Unable to write to the scratch file");
}

// Asking for more bytes than were written can fail, since the last slot may reach beyond the end
// of the file.
void zv_scratch_file::Read(const zv_scratch_slot& slot, std::span<uint8_t> bytes) const {
  if (ErrorCodeOf([&] { fParts.at(slot.part)->fStream.Read(bytes, slot.offset); }) == kErrorNone) return;
  ThrowDngError(kErrorMemoryFull, "Unable to read from the scratch file");
}

void zv_scratch_file::Free(const zv_scratch_slot& slot) noexcept { fParts[slot.part]->Free(slot); }
