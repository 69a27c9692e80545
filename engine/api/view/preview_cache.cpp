#include "api/view/preview_cache.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "api/client/sniffer.h"
#include "api/view/bitmap.h"
#include "api/view/outlet.h"
#include "api/view/still_render.h"
#include "foundation/host/area_task_runner.h"
#include "foundation/image/image.h"
#include "foundation/threads/task_queues.h"

/// What has been delivered for one set of inputs. The flags change only during a delivery, so they stand still
/// once the last job has been silenced.
struct fq_preview_cache::Progress {
  const Inputs fInputs;
  const std::vector<Item> fItems;
  std::vector<bool> fDone = std::vector<bool>(fItems.size());
  bool fHasPlaceholders = false;
};

struct fq_preview_cache::Job : std::enable_shared_from_this<Job> {
  Job(const fq_preview_cache& cache, std::vector<size_t> queue)
      : fType(cache.fType), fOutlet(cache.fOutlet), fProgress(cache.fProgress), fQueue(std::move(queue)) {}

  void Start(void (Job::*work)()) {
    fOutlet.Start(
        plinth::ParLow(), [self = shared_from_this(), work] { (*self.*work)(); }, "RenderPreviews", "fq_previews");
  }

  void StartWorkers() {
    for (size_t i = 0; i < std::min<size_t>(fQueue.size(), EngineThreadCount()); ++i) Start(&Job::RenderItems);
  }

  void RenderPlaceholders() {
    Item plain = {[](zv_params&) {}};
    for (const Item& item : fProgress->fItems) std::ranges::copy(item.fIndices, std::back_inserter(plain.fIndices));
    Render(plain, [&] { fProgress->fHasPlaceholders = true; });
    // Only now, so that the plain picture cannot replace a finished thumbnail.
    StartWorkers();
  }

  void RenderItems() {
    for (size_t next; !fCancelled && (next = fNext++) < fQueue.size();) {
      Render(fProgress->fItems[fQueue[next]], [&] { fProgress->fDone[fQueue[next]] = true; });
    }
  }

  void Render(const Item& item, const std::function<void()>& noteDelivered) {
    const Inputs& inputs = fProgress->fInputs;
    fq_sniffer(&fCancelled).Run([&](zv_host& host) {
      host.SetThreadCount(1);
      zv_params params = inputs.fParams;
      params.FlattenLook(*inputs.fNegative);
      item.fApply(params);
      const auto image =
          RenderThumbnailImage(host, *inputs.fNegative, std::move(params), inputs.fOrientation, inputs.fSide);
      const KvoBitmap bitmap = MakeBitmap(host, *image);
      fOutlet.Deliver(fCancelled, [&](KvoOutlet::Listener& listener) {
        for (const int32_t index : item.fIndices)
          listener.setThumbImage(bitmap.fPixels, bitmap.fSize.h, bitmap.fSize.v, index, fType);
        // Runs under the outlet's lock: neighbouring bits of fDone share memory, so two workers
        // must not set them at once.
        noteDelivered();
      });
    });
  }

  const Velmora::FQManagerUtils::KVOPREVIEWTYPE fType;
  KvoOutlet& fOutlet;
  const std::shared_ptr<Progress> fProgress;
  const std::vector<size_t> fQueue;
  std::atomic<size_t> fNext = 0;
  std::atomic<bool> fCancelled = false;
};

void fq_preview_cache::SetItems(std::vector<Item> items) {
  // fDone goes by position in the old list, so it must not outlive that list.
  Release();
  fItems = std::move(items);
}

void fq_preview_cache::RenderPreviews(Inputs inputs, int32_t start, int32_t count) {
  // From here on no worker changes the flags, so they can be read below without a lock.
  Cancel();
  if (!fProgress || fProgress->fInputs != inputs) {
    // What the places show of the former inputs stands in well enough, so no plain picture is sent
    // again.
    const bool hasPlaceholders = fProgress && fProgress->fHasPlaceholders;
    fProgress = std::make_shared<Progress>(
        Progress{.fInputs = std::move(inputs), .fItems = fItems, .fHasPlaceholders = hasPlaceholders});
  }

  // Expects each item to have at least one index, the highest last. With places up to 11, a start
  // of 12 becomes 0.
  if (std::ranges::all_of(fItems, [&](const Item& item) { return item.fIndices.back() < start; })) start = 0;
  // A start of 10 and a count of 5 take places 10 to 14. The 64 bits keep the difference from
  // overflowing when start is negative.
  const auto isAskedFor = [&](int32_t index) { return index >= start && int64_t{index} - start < count; };
  std::vector<size_t> queue;
  for (size_t i = 0; i < fItems.size(); ++i) {
    if (!fProgress->fDone[i] && std::ranges::any_of(fItems[i].fIndices, isAskedFor)) queue.push_back(i);
  }
  if (queue.empty()) return;

  fJob = std::make_shared<Job>(*this, std::move(queue));
  fProgress->fHasPlaceholders ? fJob->StartWorkers() : fJob->Start(&Job::RenderPlaceholders);
}

void fq_preview_cache::Cancel() {
  if (fJob) fOutlet.Silence(std::exchange(fJob, nullptr)->fCancelled);
}

void fq_preview_cache::Release() {
  Cancel();
  fProgress.reset();
}
