#include "foundation/threads/codec_worker.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>

#include "foundation/core/errors.h"
#include "foundation/platform/switches.h"
#include "foundation/threads/task_queues.h"
#include "foundation/threads/thread_pool.h"

using ZQThreading::Callbacks;
using ZQThreading::Mode;
using ZQThreading::Worker;
using ZQThreading::WorkItem;

namespace {

uint64_t WaitResult(uint32_t error, bool cancelled) { return uint64_t{error} << 32 | uint64_t{cancelled}; }

/// The items of one worker. Helpers share it, since one may arrive after the worker is gone.
class ItemQueue {
 public:
  void Add(const WorkItem& item) {
    const std::lock_guard lock(fMutex);
    fWaiting.push_back(item);
    ++fPending;
  }

  /// False when no item was waiting.
  bool RunNext() {
    std::unique_lock lock(fMutex);
    if (fWaiting.empty()) return false;
    const WorkItem item = fWaiting.front();
    fWaiting.pop_front();
    lock.unlock();
    if (Error() == 0) SetError(StatusOf(item));
    lock.lock();
    if (--fPending == 0) fAllDone.notify_all();
    return true;
  }

  /// The waiter does the items that no helper has begun, so it can never starve them of a thread.
  uint64_t Wait() {
    while (RunNext()) {
    }
    std::unique_lock lock(fMutex);
    fAllDone.wait(lock, [this] { return fPending == 0; });
    return WaitResult(fError, fCancelled);
  }

  void SetError(uint32_t code) {
    uint32_t none = 0;
    fError.compare_exchange_strong(none, code);
  }
  uint32_t Error() const { return fError; }
  void Cancel() { fCancelled = true; }

 private:
  static uint32_t StatusOf(const WorkItem& item) {
    try {
      plinth::TraceTaskStart(plinth::ParDef(), item.name ? item.name : "", {});
      return item.callback(item.userData);
    } catch (...) {
      return static_cast<uint32_t>(CurrentErrorCode());
    }
  }

  std::mutex fMutex;
  std::condition_variable fAllDone;
  std::deque<WorkItem> fWaiting;
  size_t fPending = 0;
  std::atomic<uint32_t> fError = 0;
  std::atomic<bool> fCancelled = false;
};

class zv_ctts_worker final : public Worker {
 public:
  /// Items point into their owner's data, so none may outlive the worker.
  ~zv_ctts_worker() override { fItems->Wait(); }

  void Execute(const WorkItem& item) override {
    fItems->Add(item);
    zv_thread_pool::ForHelpers().Post([items = fItems] {
      while (items->RunNext()) {
      }
    });
  }
  void Wait() override { fItems->Wait(); }
  void SetError(uint32_t code) override { fItems->SetError(code); }
  uint32_t GetError() const override { return fItems->Error(); }

  static const std::shared_ptr<ItemQueue>& ItemsOf(Worker* worker) {
    return static_cast<zv_ctts_worker*>(worker)->fItems;
  }

 private:
  std::shared_ptr<ItemQueue> fItems = std::make_shared<ItemQueue>();
};

void Submit(Worker* worker, const WorkItem& item) { worker->Execute(item); }

void Destroy(Worker* worker) { delete worker; }

constexpr Callbacks kInlineCallbacks = {
    .create = [] { return ZQThreading::CreateWorker(Mode::kInline).release(); },
    .submit = Submit,
    .wait = [](Worker* worker) { return WaitResult(worker->GetError(), false); },
    .submitWait = [](Worker*, Callbacks::Completion, void*) {},
    .cancel = [](Worker*) { return 0u; },
    .destroy = Destroy,
};

void SubmitWait(Worker* worker, Callbacks::Completion completion, void* userData) {
  const auto items = zv_ctts_worker::ItemsOf(worker);
  plinth::RunLambda(plinth::ParDef(), [=] { completion(items->Wait(), userData); }, "JpegWait");
}

uint32_t Cancel(Worker* worker) {
  zv_ctts_worker::ItemsOf(worker)->Cancel();
  return 1;
}

constexpr Callbacks kThreadedCallbacks = {
    .create = [] { return ZQThreading::CreateWorker(Mode::kThreaded).release(); },
    .submit = Submit,
    .wait = [](Worker* worker) { return zv_ctts_worker::ItemsOf(worker)->Wait(); },
    .submitWait = SubmitWait,
    .cancel = Cancel,
    .destroy = Destroy,
};

void Log(const char* state, const WorkItem& item) {
  if (JpegViewTasksSwitch()) std::printf("%s %s %p\n", item.name ? item.name : "", state, static_cast<void*>(nullptr));
}

}  // namespace

void ZQThreading::InlineWorker::Execute(const WorkItem& item) {
  if (fError != 0) return;
  Log("scheduling", item);
  Log("executing", item);
  const uint32_t status = item.callback(item.userData);
  if (status != 0) SetError(status);
  Log(status != 0 ? "failed" : "completed", item);
}

std::unique_ptr<Worker> ZQThreading::CreateWorker(Mode mode) {
  if (mode == Mode::kInline) return std::make_unique<InlineWorker>();
  return std::make_unique<zv_ctts_worker>();
}

Callbacks GetThreadingCallbacks(Mode mode) { return mode == Mode::kInline ? kInlineCallbacks : kThreadedCallbacks; }
