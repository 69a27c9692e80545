#include "foundation/threads/early_job.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

#include "foundation/threads/thread_pool.h"

/// Shared with the pool, whose thread may arrive after the owner has gone; it then finds the work taken.
struct zv_early_job::State {
  explicit State(std::function<void()> work) : fWork(std::move(work)) {}

  /// False when another thread has taken the work.
  bool Claim() { return !fClaimed.exchange(true); }

  void Run() {
    if (!Claim()) return;
    std::exception_ptr error;
    try {
      fWork();
    } catch (...) {
      error = std::current_exception();
    }
    Finish(std::move(error));
  }

  void Finish(std::exception_ptr error) {
    const std::lock_guard lock(fMutex);
    fError = std::move(error);
    fDone = true;
    fEnded.notify_all();
  }

  std::exception_ptr WaitForEnd() {
    std::unique_lock lock(fMutex);
    fEnded.wait(lock, [this] { return fDone; });
    return std::exchange(fError, nullptr);
  }

  std::function<void()> fWork;
  std::atomic<bool> fClaimed = false;
  std::mutex fMutex;
  std::condition_variable fEnded;
  bool fDone = false;
  std::exception_ptr fError;
};

zv_early_job::zv_early_job(std::function<void()> work)
    : zv_early_job(zv_thread_pool::OnBackgroundThread() ? zv_thread_pool::ForBackground() : zv_thread_pool::ForTasks(),
                   std::move(work)) {}

zv_early_job::zv_early_job(zv_thread_pool& pool, std::function<void()> work)
    : fState(std::make_shared<State>(std::move(work))) {
  try {
    pool.Post([state = fState] { state->Run(); });
  } catch (...) {
    // Without a thread the work waits for Wait, which does it.
  }
}

zv_early_job::~zv_early_job() {
  if (fState->Claim()) return;
  // The failure of work that nobody waits for any more has nowhere to go.
  (void)fState->WaitForEnd();
}

void zv_early_job::Wait() {
  fState->Run();
  if (const std::exception_ptr error = fState->WaitForEnd()) std::rethrow_exception(error);
}
