/*
 * Provides the stores for profiles and large tables: the host's own, reached through its
 * callbacks, one block of allocated memory, or read-only bytes that belong to someone else. Reads
 * and writes of any length are split at block boundaries, and each piece is mapped only while it
 * is copied. HuxScratchMapping checks the range before it calls a store's Map, so the stores do
 * not check it again. A host that declines to create a store leads to memory in HuxNewScratch,
 * while an error it reports is raised.
 */
#include "color/core/scratch.h"

#include <algorithm>

#include "color/core/globals.h"

namespace {

void Check(HuxResult result) { HuxRequire(result == HuxResult::kOK, result); }

class HuxClientScratch final : public HuxScratch {
 public:
  using Handle = std::unique_ptr<void, std::function<void(void*)>>;

  HuxClientScratch(const HuxScratchCallbacks& host, Handle handle, uint64_t size, uint64_t blockSize)
      : HuxScratch(size, blockSize), fHost(host), fHandle(std::move(handle)) {}

 private:
  uint8_t* Map(uint64_t offset, uint64_t length, HuxAccess access) override {
    uint8_t* bytes = nullptr;
    if (fHost.fMapScratch) Check(fHost.fMapScratch(fHandle.get(), offset, length, access, bytes));
    // Reached with null when the host has no map callback, or reports kOK without giving any
    // bytes.
    HuxRequire(bytes, HuxResult::kScratchFailed);
    return bytes;
  }

  void Unmap(uint64_t offset, uint64_t length, HuxAccess access) override {
    if (fHost.fUnmapScratch) fHost.fUnmapScratch(fHandle.get(), offset, length, access);
  }

  // Held by reference, as in the disposer of the handle, so the callbacks must outlive the store.
  const HuxScratchCallbacks& fHost;
  Handle fHandle;
};

class HuxMemoryScratch final : public HuxScratch {
 public:
  // The block size is the whole size, so a range within the store never has to be split.
  HuxMemoryScratch(dng_memory_allocator& allocator, uint64_t size)
      : HuxScratch(size, size), fBlock(allocator.Allocate(size)) {}

 private:
  uint8_t* Map(uint64_t offset, uint64_t, HuxAccess) override { return fBlock->Buffer() + offset; }

  std::unique_ptr<dng_memory_block> fBlock;
};

class HuxROMScratch final : public HuxScratch {
 public:
  explicit HuxROMScratch(std::span<const uint8_t> bytes) : HuxScratch(bytes.size(), bytes.size()), fBytes(bytes) {}

 private:
  uint8_t* Map(uint64_t offset, uint64_t, HuxAccess access) override {
    // Map returns a writable pointer for each kind of store, hence the const_cast below; refusing
    // write access here keeps the constant bytes from being written through a mapping.
    HuxRequire(access == HuxAccess::kRead, HuxResult::kGeneral);
    return const_cast<uint8_t*>(fBytes.data()) + offset;
  }

  std::span<const uint8_t> fBytes;
};

/// Calls `visit(mapped, done)` for each piece of the range that lies in one block.
template <class Visit>
void ForEachBlock(HuxScratch& store, uint64_t offset, uint64_t length, HuxAccess access, Visit visit) {
  for (uint64_t done = 0; done < length;) {
    // The first piece ends at the next block boundary and later ones start on one. With blocks of
    // 100 bytes, 250 bytes from offset 80 go in pieces of 20, 100, 100 and 30.
    const uint64_t piece = std::min(store.BlockSize() - (offset + done) % store.BlockSize(), length - done);
    // The temporary mapping lives until the end of this statement, so the bytes stay mapped while
    // `visit` runs.
    visit(HuxScratchMapping(store, offset + done, piece, access).Bytes(), done);
    done += piece;
  }
}

}  // namespace

HuxScratchMapping::HuxScratchMapping(HuxScratch& store, uint64_t offset, uint64_t length, HuxAccess access)
    : fStore(store), fOffset(offset), fAccess(access) {
  // Written as a subtraction because offset + length could wrap around and seem to fit.
  HuxRequire(offset <= store.Size() && length <= store.Size() - offset, HuxResult::kGeneral);
  // If Map throws, the mapping was never constructed, so its destructor does not call Unmap.
  fBytes = {store.Map(offset, length, access), length};
}

std::unique_ptr<HuxScratch> HuxNewScratch(const HuxGlobals& globals, uint64_t size, uint64_t blockSize) {
  auto store = HuxNewClientScratch(globals, size, blockSize);
  return store ? std::move(store) : HuxNewMemoryScratch(globals, size);
}

std::unique_ptr<HuxScratch> HuxNewClientScratch(const HuxGlobals& globals, uint64_t size, uint64_t blockSize) {
  const HuxScratchCallbacks& host = globals.Config().fScratch;
  if (!host.fCreateScratch) return nullptr;

  void* created = nullptr;
  uint64_t chosenBlockSize = size;
  Check(host.fCreateScratch(created, size, blockSize, chosenBlockSize));
  if (!created) return nullptr;

  // Owned from here on, so the host's store is disposed of even if the allocation below fails.
  HuxClientScratch::Handle handle(created, [&host](void* disposed) {
    if (host.fDisposeScratch) host.fDisposeScratch(disposed);
  });
  return std::make_unique<HuxClientScratch>(host, std::move(handle), size, chosenBlockSize);
}

std::unique_ptr<HuxScratch> HuxNewMemoryScratch(const HuxGlobals& globals, uint64_t size) {
  return std::make_unique<HuxMemoryScratch>(*globals.Config().fAllocator, size);
}

std::unique_ptr<HuxScratch> HuxNewROMScratch(std::span<const uint8_t> bytes) {
  return std::make_unique<HuxROMScratch>(bytes);
}

void HuxReadScratch(HuxScratch& store, uint64_t offset, std::span<uint8_t> dst) {
  ForEachBlock(store, offset, dst.size(), HuxAccess::kRead,
               [dst](std::span<uint8_t> mapped, uint64_t done) { std::ranges::copy(mapped, &dst[done]); });
}

void HuxWriteScratch(HuxScratch& store, uint64_t offset, std::span<const uint8_t> src) {
  ForEachBlock(store, offset, src.size(), HuxAccess::kWrite, [src](std::span<uint8_t> mapped, uint64_t done) {
    std::ranges::copy(src.subspan(done, mapped.size()), mapped.begin());
  });
}
