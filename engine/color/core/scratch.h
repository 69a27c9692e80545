#pragma once

// Where profiles and large tables are kept. A host may offer stores of its own, which it can page out while nothing is
// mapped; otherwise a store is one block of memory.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "color/core/result.h"
#include "foundation/core/memory.h"

class HuxGlobals;

enum class HuxAccess { kRead, kWrite };

/// Called from any thread. A result other than kOK reaches the caller of the engine as it is.
struct HuxScratchCallbacks {
  /// May lower `blockSize`, which starts as the size, and declines by leaving the handle null.
  std::function<HuxResult(void*& handle, uint64_t size, uint64_t wantedBlockSize, uint64_t& blockSize)> fCreateScratch;
  std::function<void(void* handle)> fDisposeScratch;
  std::function<HuxResult(void* handle, uint64_t offset, uint64_t length, HuxAccess, uint8_t*& bytes)> fMapScratch;
  std::function<void(void* handle, uint64_t offset, uint64_t length, HuxAccess)> fUnmapScratch;
};

/// A fixed number of bytes in blocks of equal size, reached through `HuxScratchMapping`.
class HuxScratch : dng_uncopyable {
 public:
  virtual ~HuxScratch() = default;

  uint64_t Size() const { return fSize; }
  uint64_t BlockSize() const { return fBlockSize; }

  /// Whether a range that is not empty can be mapped in one piece.
  bool InOneBlock(uint64_t offset, uint64_t length) const {
    return (offset + length - 1) / fBlockSize == offset / fBlockSize;
  }

 protected:
  HuxScratch(uint64_t size, uint64_t blockSize) : fSize(size), fBlockSize(blockSize ? blockSize : 1) {}

 private:
  friend class HuxScratchMapping;

  virtual uint8_t* Map(uint64_t offset, uint64_t length, HuxAccess access) = 0;
  virtual void Unmap(uint64_t /*offset*/, uint64_t /*length*/, HuxAccess) {}

  uint64_t fSize;
  uint64_t fBlockSize;
};

/// Keeps a range within one block mapped while it lives. Raises "gen " for a range outside the store.
class HuxScratchMapping : dng_uncopyable {
 public:
  HuxScratchMapping(HuxScratch& store, uint64_t offset, uint64_t length, HuxAccess access);
  ~HuxScratchMapping() { fStore.Unmap(fOffset, fBytes.size(), fAccess); }

  std::span<uint8_t> Bytes() const { return fBytes; }

 private:
  HuxScratch& fStore;
  uint64_t fOffset;
  HuxAccess fAccess;
  std::span<uint8_t> fBytes;
};

/// The host's store if it offers one, else memory.
std::unique_ptr<HuxScratch> HuxNewScratch(const HuxGlobals& globals, uint64_t size, uint64_t blockSize);

/// Null unless the host offers one.
std::unique_ptr<HuxScratch> HuxNewClientScratch(const HuxGlobals& globals, uint64_t size, uint64_t blockSize);

std::unique_ptr<HuxScratch> HuxNewMemoryScratch(const HuxGlobals& globals, uint64_t size);

/// A read-only store over bytes that outlive it.
std::unique_ptr<HuxScratch> HuxNewROMScratch(std::span<const uint8_t> bytes);

/// These copy a range of any length, a block at a time.
void HuxReadScratch(HuxScratch& store, uint64_t offset, std::span<uint8_t> dst);
void HuxWriteScratch(HuxScratch& store, uint64_t offset, std::span<const uint8_t> src);
