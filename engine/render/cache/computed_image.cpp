/*
 * Serves reads of a `dng_image` by running a pipe over just the area asked for, on the reader's
 * own thread. The first read prepares the pipe and fills a list of free thread indices. Each read
 * then leases an index, points the sink stage of that index at its own buffer, runs the pipe under
 * that index and gives it back. The mutex guards the preparation and the list but not the run, so
 * reads go on side by side, up to as many as the pipe has indices.
 */
#include "render/cache/computed_image.h"

#include <condition_variable>
#include <mutex>
#include <numeric>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/image/buffer_image.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"

namespace {

/// Puts each tile into the pixels of the read that its thread index serves at the time.
class zv_stage_put_read final : public zv_pipe_stage {
 public:
  explicit zv_stage_put_read(uint32_t planes)
      : zv_pipe_stage({.fPlanes = planes,
                       .fSupports16 = Samples16::kEither,
                       .fSupports32 = true,
                       .fRangeMode = RangeMode::kPreserving}) {}

  /// Before any tile is processed.
  void SetThreadCount(uint32_t count) {
    while (fPuts.size() < count) fPuts.push_back(std::make_unique<zv_stage_put_image>());
  }
  zv_stage_put_image& ForIndex(uint32_t index) { return *fPuts.at(index); }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    // The worker's index picks the target, so two reads that run at once under different indices
    // never write into each other's buffer.
    fPuts[worker.Index()]->Process16InPlace(worker, buffer, area);
  }
  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    fPuts[worker.Index()]->Process32InPlace(worker, buffer, area);
  }

 private:
  std::vector<std::unique_ptr<zv_stage_put_image>> fPuts;
};

class zv_computed_image final : public dng_image {
 public:
  // `fSink` is bound to the stage appended to `fPipe`, so `fPipe` must stay declared ahead of it.
  zv_computed_image(std::unique_ptr<zv_pipe> pipe, const zv_cache_image_spec& spec)
      : dng_image(spec.fBounds, spec.fPlanes, spec.fPixelType),
        fPipe(std::move(pipe)),
        fSink(fPipe->Append<zv_stage_put_read>(spec.fPlanes)) {}

 protected:
  void DoGet(dng_pixel_buffer& buffer) const override {
    Require(buffer.fPlane == 0 && buffer.Planes() == fPlanes, "A computed image is read whole");
    // Taken before the sink is touched, since `ForIndex` has nothing to give until the first lease
    // has prepared the pipe. Declared ahead of `target`, it also outlives it.
    const Lease lease(*this);
    zv_buffer_image target(buffer);
    fSink.ForIndex(lease.Index()).SetImage(target);
    fPipe->ProcessOnThread(lease.Index(), buffer.fArea, fPipe->FindTileSize(buffer.fArea), nullptr, nullptr);
  }

 private:
  /// One of the pipe's thread indices, for the time of a read: the readers' own may belong to several runs at once.
  class Lease : dng_uncopyable {
   public:
    explicit Lease(const zv_computed_image& owner) : fOwner(owner) {
      std::unique_lock lock(owner.fMutex);
      if (!owner.fPrepared) {
        const BufferType type = owner.fPixelType == PixelType::kFloat ? BufferType::k32 : BufferType::k16;
        owner.fPipe->Prepare(owner.fHost, owner.fBounds, type, PipeMemory::kPerTile);
        owner.fSink.SetThreadCount(owner.fPipe->MaxThreads());
        owner.fFreeIndices.resize(owner.fPipe->MaxThreads());
        // Filled from the back, so that four indices stand as 3, 2, 1, 0 and the first lease takes
        // 0.
        std::iota(owner.fFreeIndices.rbegin(), owner.fFreeIndices.rend(), 0);
        owner.fPrepared = true;
      }
      // Gives up the mutex while it waits, which lets a finished read return its index.
      owner.fIndexFreed.wait(lock, [&] { return !owner.fFreeIndices.empty(); });
      fIndex = owner.fFreeIndices.back();
      owner.fFreeIndices.pop_back();
    }

    ~Lease() {
      const std::lock_guard lock(fOwner.fMutex);
      fOwner.fFreeIndices.push_back(fIndex);
      // One index serves one reader, so waking one is enough.
      fOwner.fIndexFreed.notify_one();
    }

    uint32_t Index() const { return fIndex; }

   private:
    const zv_computed_image& fOwner;
    uint32_t fIndex = 0;
  };

  mutable zv_host fHost;
  std::unique_ptr<zv_pipe> fPipe;
  zv_stage_put_read& fSink;

  mutable std::mutex fMutex;
  mutable std::condition_variable fIndexFreed;
  mutable bool fPrepared = false;
  mutable std::vector<uint32_t> fFreeIndices;
};

}  // namespace

std::unique_ptr<dng_image> MakeComputedImage(std::unique_ptr<zv_pipe> pipe, const zv_cache_image_spec& spec) {
  Require(pipe != nullptr, "A computed image needs a pipe");
  return std::make_unique<zv_computed_image>(std::move(pipe), spec);
}
