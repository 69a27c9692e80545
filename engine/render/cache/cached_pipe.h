#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/host/engine_host.h"
#include "render/cache/entry.h"
#include "render/pipe/pipe.h"

/// A pipe together with the cache entry that it fills. The pipe runs on the threads that ask for pixels, and is not
/// even prepared until one of them finds a cell missing.
class zv_cached_pipe {
 public:
  /// `pipe` has no sink yet. With a null fingerprint the result is shared with nobody.
  zv_cached_pipe(std::unique_ptr<zv_pipe> pipe, const zv_cache_image_spec& spec, const dng_fingerprint& fingerprint);

  zv_cache_stage_entry& Entry() const { return *fEntry; }

  /// Tells, between runs, that only `area` will be asked for, and by at most so many threads at once.
  void Restrict(const dng_rect& area, uint32_t threadCount);

  /// The caller has the entry pinned.
  void ComputeCells(const dng_rect& area, dng_abort_sniffer* sniffer);

 private:
  class Lease;

  std::shared_ptr<zv_cache_stage_entry> fEntry;
  zv_host fHost;
  std::unique_ptr<zv_pipe> fPipe;
  dng_rect fArea;
  dng_rect fRunArea;  ///< The cells that the present run asks for; empty unless the run has said which.

  std::mutex fMutex;
  std::condition_variable fIndexFreed;
  bool fPrepared = false;
  std::vector<uint32_t> fFreeThreadIndices;
};
