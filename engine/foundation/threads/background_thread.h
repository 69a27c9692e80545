#pragma once

#include <atomic>
#include <deque>
#include <string_view>

#include "foundation/core/errors.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/threads/mutex.h"
#include "foundation/threads/thread.h"

/// A job for a zv_RawBackgroundThread. Its creator owns it, and keeps it alive until it is done.
class zv_RawBackgroundTask {
 public:
  enum class State { kCreated = 0, kQueued = 1, kCancelled = 3, kDone = 5 };

  explicit zv_RawBackgroundTask(int32_t priority = dng_abort_sniffer::kHighestPriority, bool priorityWait = false);
  virtual ~zv_RawBackgroundTask() = default;

  /// The job's work polls this; it raises kErrorCancelled after Cancel or when the thread shuts down.
  dng_abort_sniffer& Sniffer() { return fSniffer; }
  void Cancel() { fCancelRequested = true; }

  State CurrentState() const;
  /// Waits until a queued job is done, and returns kErrorNone or what ended it.
  dng_error_code Wait();

 protected:
  virtual void RunJob() = 0;
  virtual void CheckCancelled() const;
  virtual bool IsThreadSafe() const { return true; }
  /// Called in place of RunJob for a job that was still queued when its thread shut down.
  virtual void Abandoned() {}

 private:
  friend class zv_RawBackgroundThread;

  class RawBackgroundSniffer final : public dng_abort_sniffer {
   public:
    RawBackgroundSniffer(const zv_RawBackgroundTask& job, bool priorityWait) : fJob(job), fPriorityWait(priorityWait) {}
    bool ThreadSafe() const override { return fJob.IsThreadSafe(); }
    bool SupportsPriorityWait() const override { return fPriorityWait; }
    void Sniff() override { fJob.CheckCancelled(); }

   private:
    const zv_RawBackgroundTask& fJob;
    bool fPriorityWait;
  };

  void MarkDone(dng_error_code result);

  RawBackgroundSniffer fSniffer;
  std::atomic<State> fState = State::kCreated;
  std::atomic<bool> fCancelRequested = false;
  dng_condition fDone;
  dng_error_code fResult = kErrorNone;
};

/// Runs jobs one at a time on a thread of its own, which the first job starts.
class zv_RawBackgroundThread final : private zv_thread {
 public:
  explicit zv_RawBackgroundThread(std::string_view name) : zv_thread(name) {}
  /// Cancels the running job, abandons the queued ones and waits for the thread.
  ~zv_RawBackgroundThread() override;

  /// An urgent job goes to the head of the queue.
  void Enqueue(zv_RawBackgroundTask& job, bool urgent = false);

 private:
  void Run() override;
  void RunCurrentJob();

  bool fStop = false;
  dng_condition fWake;
  zv_RawBackgroundTask* fCurrent = nullptr;
  std::deque<zv_RawBackgroundTask*> fQueue;
};
