#pragma once

#include <list>
#include <vector>

#include "color/core/scratch.h"

/// A grid in a scratch store, with one block for each node of its first axis.
class HuxSlicedGrid {
 public:
  HuxSlicedGrid(const HuxGlobals& globals, uint32_t slices, size_t sliceBytes)
      : fSliceBytes(sliceBytes), fSlices(slices), fStore(HuxNewScratch(globals, slices * sliceBytes, sliceBytes)) {}

  void Write(uint32_t slice, std::span<const uint8_t> bytes) { HuxWriteScratch(*fStore, slice * fSliceBytes, bytes); }

  /// Maps every slice for reading, until `Unload`.
  std::span<const uint8_t* const> Load() {
    std::list<HuxScratchMapping> mappings;
    for (size_t i = 0; i < fSlices.size(); ++i) {
      fSlices[i] = mappings.emplace_back(*fStore, i * fSliceBytes, fSliceBytes, HuxAccess::kRead).Bytes().data();
    }
    fMappings.swap(mappings);
    return fSlices;
  }

  void Unload() noexcept { fMappings.clear(); }

 private:
  size_t fSliceBytes;
  std::vector<const uint8_t*> fSlices;
  std::unique_ptr<HuxScratch> fStore;
  std::list<HuxScratchMapping> fMappings;
};
