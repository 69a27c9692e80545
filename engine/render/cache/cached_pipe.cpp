#include "render/cache/cached_pipe.h"

#include <numeric>

#include "render/cache/result_cache.h"
#include "render/pipe/image_stages.h"

/// One of the pipe's thread indices, for the time of a piece. The callers' own indices will not do, since they may
/// belong to several runs at once.
class zv_cached_pipe::Lease : dng_uncopyable {
 public:
  explicit Lease(zv_cached_pipe& owner) : fOwner(owner) {
    std::unique_lock lock(owner.fMutex);
    auto& indices = owner.fFreeThreadIndices;
    if (!owner.fPrepared) {
      // Each index keeps its buffers from piece to piece: taken anew for each piece, they cost the warped picture's
      // pieces 5 to 10% more processor time, and the peak memory is the same.
      owner.fPipe->Prepare(owner.fHost, owner.fArea, PipeBufferType(owner.fEntry->Image()), PipeMemory::kPerPiece);
      indices.resize(owner.fPipe->MaxThreads());
      std::iota(indices.rbegin(), indices.rend(), 0);
      owner.fPrepared = true;
    }
    owner.fIndexFreed.wait(lock, [&] { return !indices.empty(); });
    fIndex = indices.back();
    indices.pop_back();
  }

  ~Lease() {
    const std::lock_guard lock(fOwner.fMutex);
    fOwner.fFreeThreadIndices.push_back(fIndex);
    fOwner.fIndexFreed.notify_one();
  }

  uint32_t Index() const { return fIndex; }

 private:
  zv_cached_pipe& fOwner;
  uint32_t fIndex = 0;
};

zv_cached_pipe::zv_cached_pipe(std::unique_ptr<zv_pipe> pipe, const zv_cache_image_spec& spec,
                               const dng_fingerprint& fingerprint)
    : fEntry(fingerprint.IsNull() ? std::make_shared<zv_cache_stage_entry>(spec)
                                  : zv_stage_result_cache::Get().LookupEntry(fingerprint, spec)),
      fPipe(std::move(pipe)),
      fArea(spec.fBounds) {
  AppendStage_PutImage(*fPipe, fEntry->Image());
}

void zv_cached_pipe::Restrict(const dng_rect& area, uint32_t threadCount) {
  fArea = fRunArea = fEntry->CellsAround(area);
  fHost.SetThreadCount(threadCount);
  fPrepared = false;
}

void zv_cached_pipe::ComputeCells(const dng_rect& area, dng_abort_sniffer* sniffer) {
  const auto produce = [this, sniffer](const dng_rect& piece) {
    const Lease lease(*this);
    fPipe->ProcessOnThread(lease.Index(), piece, fPipe->FindTileSize(piece), sniffer, nullptr);
  };
  fEntry->ComputeCells(area, produce, sniffer, fRunArea);
}
