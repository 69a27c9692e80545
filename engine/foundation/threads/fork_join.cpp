#include "foundation/threads/fork_join.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>

#include "foundation/core/errors.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/threads/message_queue.h"
#include "foundation/threads/thread_pool.h"

namespace {

/// The first failure of a job.
class SharedError {
 public:
  bool IsSet() const { return fIsSet.load(std::memory_order_relaxed); }

  void Record(std::exception_ptr error) {
    if (!fIsSet.exchange(true)) fError = std::move(error);
  }
  void Record(dng_error_code code) { Record(std::make_exception_ptr(dng_exception(code))); }

  /// Only after every share has ended.
  void RaiseIfSet() {
    if (fError) std::rethrow_exception(std::move(fError));
  }

 private:
  std::atomic<bool> fIsSet = false;
  std::exception_ptr fError;
};

class JobSniffer : public dng_abort_sniffer {
 public:
  JobSniffer(const dng_abort_sniffer* caller, SharedError& error)
      : fError(error), fPriorityWait(caller && caller->SupportsPriorityWait()) {
    if (caller) SetPriority(caller->Priority());
  }
  bool SupportsPriorityWait() const override { return fPriorityWait; }

 protected:
  SharedError& fError;

 private:
  bool fPriorityWait;
};

/// Turns a cancel by the caller's sniffer into the job's failure; never raises.
class zv_area_task_master_sniffer final : public JobSniffer {
 public:
  zv_area_task_master_sniffer(dng_abort_sniffer* target, SharedError& error)
      : JobSniffer(target, error), fTarget(target) {}

  void Sniff() override {
    if (fError.IsSet()) return;
    try {
      SniffForAbort(fTarget);
    } catch (...) {
      fError.Record(kErrorCancelled);
    }
  }

 private:
  dng_abort_sniffer* fTarget;
};

/// Stops a share once the job has failed. The calling thread's own also polls the master.
class zv_area_task_slave_sniffer final : public JobSniffer {
 public:
  zv_area_task_slave_sniffer(const dng_abort_sniffer* caller, SharedError& error, dng_abort_sniffer* master = nullptr)
      : JobSniffer(caller, error), fMaster(master) {}

  void Sniff() override {
    SniffForAbort(fMaster);
    if (fError.IsSet()) ThrowDngError(kErrorCancelled);
  }

 private:
  dng_abort_sniffer* fMaster;
};

/// Shared with the helpers, since one may arrive long after the job has ended. It then finds no share left and
/// touches nothing that was the caller's.
class Job {
 public:
  Job(uint32_t count, const zv_share_function& share, const dng_abort_sniffer* sniffer, zv_message_queue* queue)
      : fCount(count), fShare(share), fHelperSniffer(sniffer, fError), fQueue(queue ? *queue : fPrivateQueue) {
    fQueue.SetPendingCount(static_cast<int32_t>(count));
  }

  void Help() { RunUnclaimedShares(fHelperSniffer); }

  void Lead(dng_abort_sniffer* sniffer) {
    zv_area_task_master_sniffer master(sniffer, fError);
    zv_area_task_slave_sniffer own(sniffer, fError, &master);
    RunShare(0, own);
    RunUnclaimedShares(own);
    AwaitLastShares();
    fQueue.ServeUntilDone(sniffer ? &master : nullptr);
    fError.RaiseIfSet();
  }

 private:
  /// Once no share is left to claim, those still running are mostly near their ends. Waiting for them awake spares
  /// the calling thread a wake-up, which on a busy machine can take longer than the rest of the shares.
  void AwaitLastShares() const {
    constexpr std::chrono::microseconds kAwakeWait(500);
    const auto deadline = std::chrono::steady_clock::now() + kAwakeWait;
    while (fEnded.load(std::memory_order_acquire) < fCount && std::chrono::steady_clock::now() < deadline) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }

  void RunUnclaimedShares(dng_abort_sniffer& sniffer) {
    for (uint32_t index = fNext++; index < fCount; index = fNext++) RunShare(index, sniffer);
  }

  void RunShare(uint32_t index, dng_abort_sniffer& sniffer) {
    try {
      if (!fError.IsSet()) fShare(index, &sniffer);
    } catch (const dng_exception&) {
      fError.Record(std::current_exception());
    } catch (...) {
      fError.Record(CurrentErrorCode());
    }
    fEnded.fetch_add(1, std::memory_order_release);
    fQueue.DecrementPending();
  }

  const uint32_t fCount;
  const zv_share_function& fShare;
  std::atomic<uint32_t> fNext = 1;
  std::atomic<uint32_t> fEnded = 0;
  SharedError fError;
  zv_area_task_slave_sniffer fHelperSniffer;
  zv_message_queue fPrivateQueue;
  zv_message_queue& fQueue;
};

}  // namespace

void ForkJoin(uint32_t count, const zv_share_function& share, dng_abort_sniffer* sniffer, zv_message_queue* queue) {
  if (count == 0) return;
  const auto job = std::make_shared<Job>(count, share, sniffer, queue);
  zv_thread_pool::ForHelpers().Post([job] { job->Help(); }, count - 1);
  job->Lead(sniffer);
}
