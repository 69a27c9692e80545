#include "foundation/scratch/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "foundation/core/errors.h"
#include "foundation/platform/file_system.h"

namespace {

/// Repeats pread or pwrite until every byte has been moved.
template <typename Byte, typename Call>
bool Transfer(Call call, int descriptor, std::span<Byte> bytes, uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t moved = call(descriptor, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (moved < 0 && errno == EINTR) continue;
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
  unlink(path.c_str());
}

zv_os_concurrent_stream::~zv_os_concurrent_stream() { close(fDescriptor); }

void zv_os_concurrent_stream::Read(std::span<uint8_t> bytes, uint64_t offset) const {
  if (!Transfer(pread, fDescriptor, bytes, offset)) ThrowDngError(kErrorReadFile);
}

void zv_os_concurrent_stream::Write(std::span<const uint8_t> bytes, uint64_t offset) const {
  if (!Transfer(pwrite, fDescriptor, bytes, offset)) ThrowDngError(kErrorWriteFile);
}

zv_scratch_slot zv_scratch_file::Write(std::span<const uint8_t> bytes, uint32_t slotSize) {
  const zv_scratch_slot slot = TakeSlot(slotSize);
  if (ErrorCodeOf([&] { fStream.Write(bytes, slot.offset); }) == kErrorNone) return slot;
  Free(slot);
  ThrowDngError(kErrorMemoryFull, "Unable to write to the scratch file");
}

void zv_scratch_file::Read(const zv_scratch_slot& slot, std::span<uint8_t> bytes) const {
  if (ErrorCodeOf([&] { fStream.Read(bytes, slot.offset); }) == kErrorNone) return;
  ThrowDngError(kErrorMemoryFull, "Unable to read from the scratch file");
}

zv_scratch_slot zv_scratch_file::TakeSlot(uint32_t size) {
  const std::lock_guard lock(fMutex);
  std::vector<uint64_t>& offsets = fFreeOffsetsBySize[size];
  if (offsets.empty()) {
    fEnd += size;
    return {fEnd - size, size};
  }
  const zv_scratch_slot slot = {offsets.back(), size};
  offsets.pop_back();
  return slot;
}

void zv_scratch_file::Free(const zv_scratch_slot& slot) noexcept {
  const std::lock_guard lock(fMutex);
  try {
    fFreeOffsetsBySize[slot.size].push_back(slot.offset);
  } catch (const std::bad_alloc&) {
    // The slot stays unused until the file is closed.
  }
}
