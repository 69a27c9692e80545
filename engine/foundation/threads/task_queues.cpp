/*
 * Routes named workers to threads: a queue hands its jobs to the user-interface dispatcher or to a
 * thread pool chosen by its priority. Schedule marks a worker pending and enqueues it directly or
 * through the timer's thread, and RunOn clears the mark just before the work starts. A serial
 * queue keeps its workers in a deque that one pool job at a time drains. The queues and the timer
 * sit in one object, made on first use.
 */
#include "foundation/threads/task_queues.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "foundation/core/errors.h"
#include "foundation/platform/log.h"
#include "foundation/threads/thread.h"
#include "foundation/threads/thread_pool.h"

namespace plinth {
namespace {

using Job = zv_thread_pool::Job;

std::atomic<bool> gTraceTasks = false;

/// Calls short jobs when their time has come.
class Timer final : private zv_thread {
 public:
  using Clock = std::chrono::steady_clock;

  // Started in the body, when the members that the new thread uses have been built.
  Timer() : zv_thread("zv_timer") { Start(); }

  void After(double seconds, Job job) {
    const auto delay = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const std::lock_guard lock(fMutex);
    fJobs.emplace(Clock::now() + delay, std::move(job));
    fChanged.notify_one();
  }

 private:
  void Run() override {
    // Each job runs with the lock released, so it may call After. It must not raise, since an
    // exception that leaves a thread's function ends the process.
    for (;;) TakeNextWhenDue()();
  }

  // Sleeps until the earliest job is due. After signals each addition, so a job due sooner than
  // the one waited for shortens the sleep.
  Job TakeNextWhenDue() {
    std::unique_lock lock(fMutex);
    fChanged.wait(lock, [this] { return !fJobs.empty(); });
    while (Clock::now() < fJobs.begin()->first) fChanged.wait_until(lock, fJobs.begin()->first);
    return std::move(fJobs.extract(fJobs.begin()).mapped());
  }

  std::mutex fMutex;
  std::condition_variable fChanged;
  std::multimap<Clock::time_point, Job> fJobs;
};

}  // namespace

class TCQueue {
 public:
  enum class Kind { kMain, kSerial, kParallel };
  enum class Priority { kLow, kNormal, kHigh };
  using Worker = std::shared_ptr<TCWorker>;

  TCQueue(const char* name, Kind kind, Priority priority) : fName(name), fKind(kind), fPriority(priority) {}

  const char* Name() const { return fName; }

  void SetDispatcher(MainDispatcher dispatcher) {
    const std::lock_guard lock(fMutex);
    fDispatcher = std::move(dispatcher);
  }

  void Enqueue(const Worker& worker) {
    if (fKind == Kind::kSerial) return EnqueueInTurn(worker);
    // The job shares the worker, which keeps it alive until its run is over.
    Job job = [this, worker] { worker->RunOn(*this); };
    if (fKind == Kind::kMain) return DispatchToMain(std::move(job));
    Dispatch(std::move(job));
  }

  /// A thread inherits the priority of the thread that starts it and cannot raise it again, so a background thread
  /// must not be the one that makes the pool of ordinary threads grow.
  bool TakesWorkFromThisThread() const {
    return !zv_thread_pool::OnBackgroundThread() || fKind == Kind::kMain || fPriority == Priority::kLow;
  }

 private:
  void Dispatch(Job job) const {
    switch (fPriority) {
      case Priority::kLow: return zv_thread_pool::ForBackground().Post(std::move(job));
      case Priority::kNormal: return zv_thread_pool::ForTasks().Post(std::move(job));
      case Priority::kHigh: return zv_thread_pool::ForTasks().PostUrgent(std::move(job));
    }
  }

  void DispatchToMain(Job job) {
    std::unique_lock lock(fMutex);
    // The copy is called unlocked, so a dispatcher that comes back to this queue does not block on
    // its mutex.
    const MainDispatcher dispatcher = fDispatcher;
    lock.unlock();
    if (!dispatcher) ThrowProgramError("No user-interface dispatcher");
    dispatcher(std::move(job));
  }

  void EnqueueInTurn(const Worker& worker) {
    const std::lock_guard lock(fMutex);
    // Dispatch comes first: if it raises, the queue stays idle and the worker is not listed. The
    // new job needs this mutex to look for workers, so it cannot miss the one added below.
    if (!fBusy) Dispatch([this] { RunWaitingWorkers(); });
    fBusy = true;
    fWaiting.push_back(worker);
  }

  void RunWaitingWorkers() {
    while (const Worker worker = NextInTurn()) worker->RunOn(*this);
  }

  Worker NextInTurn() {
    const std::lock_guard lock(fMutex);
    // Going idle in the same locked step that finds the deque empty strands nobody: a worker added
    // afterwards posts a new job.
    fBusy = !fWaiting.empty();
    if (!fBusy) return nullptr;
    Worker worker = std::move(fWaiting.front());
    fWaiting.pop_front();
    return worker;
  }

  const char* fName;
  Kind fKind;
  Priority fPriority;
  std::mutex fMutex;
  MainDispatcher fDispatcher;
  std::deque<Worker> fWaiting;
  bool fBusy = false;
};

namespace {

struct Queues {
  using enum TCQueue::Kind;
  using enum TCQueue::Priority;

  TCQueue serMain{"SerMain", kMain, kNormal};
  TCQueue serLogic{"SerLogic", kSerial, kNormal};
  TCQueue parLow{"ParLow", kParallel, kLow};
  TCQueue parDef{"ParDef", kParallel, kNormal};
  TCQueue parHigh{"ParHigh", kParallel, kHigh};
  Timer timer;
};

/// Never destroyed, because work may still be running while the process exits.
Queues& TheQueues() {
  static auto& queues = *new Queues;
  return queues;
}

}  // namespace

TCQueue& SerMain() { return TheQueues().serMain; }
TCQueue& SerLogic() { return TheQueues().serLogic; }
TCQueue& ParLow() { return TheQueues().parLow; }
TCQueue& ParDef() { return TheQueues().parDef; }
TCQueue& ParHigh() { return TheQueues().parHigh; }

void InitQueues() { TheQueues(); }

void SetMainDispatcher(MainDispatcher dispatcher) { SerMain().SetDispatcher(std::move(dispatcher)); }

void TCWorker::Schedule(TCQueue* queue, double delaySeconds) {
  constexpr double kShortestDelay = 0.01;

  // Raises std::bad_weak_ptr when no shared pointer owns the worker, before any state has changed.
  const auto self = std::static_pointer_cast<TCWorker>(shared_from_this());
  // The exchange lets just one of several simultaneous callers go on.
  if (fPending.exchange(true)) {
    LogPrintf("Task %s skipped.  Cannot run task while it is pending on a queue\n", fName.c_str());
    return;
  }
  if (!queue) queue = fQueue;
  if (!queue) queue = &SerMain();
  fQueue = queue;

  // On the timer's thread no caller is left to receive a failure, so it is kept for HasFailed and
  // the worker becomes idle again.
  const auto enqueueLater = [self, queue] {
    if (ErrorCodeOf([&] { queue->Enqueue(self); }) == kErrorNone) return;
    self->fFailed = true;
    self->fPending = false;
  };
  try {
    if (delaySeconds >= 0) {
      // A delay of 0 becomes 0.01 seconds, while 0.25 stays as it is; negative delays take the
      // branches below.
      TheQueues().timer.After(delaySeconds > 0 ? delaySeconds : kShortestDelay, enqueueLater);
    } else if (queue->TakesWorkFromThisThread()) {
      queue->Enqueue(self);
    } else {
      // Due at once, but posted by the timer's thread instead of this background thread.
      TheQueues().timer.After(0, enqueueLater);
    }
  } catch (...) {
    fPending = false;
    throw;
  }
}

void TCWorker::RunOn(const TCQueue& queue) {
  ++fRunning;
  // Cleared before the run, so the worker can be queued again meanwhile. On a parallel queue two
  // runs may then overlap, which is why fRunning is a count and not a flag.
  fPending = false;
  try {
    TraceTaskStart(queue, fName, fOrigin);
    Run();
  } catch (...) {
    // Stopped here so that a serial queue goes on to its next worker. The flag is never reset, so
    // it also outlasts later successful runs.
    fFailed = true;
  }
  --fRunning;
}

void RunLambda(TCQueue& queue, std::function<void()> work, std::string_view name, std::string_view origin) {
  std::make_shared<TCLambdaWorker>(name, origin, std::move(work))->Enqueue(&queue);
}

void SetTraceTasks(bool trace) { gTraceTasks = trace; }

bool IsTracingTasks() { return gTraceTasks; }

void TraceTaskStart(const TCQueue& queue, std::string_view name, std::string_view origin) {
  if (!IsTracingTasks()) return;
  // A string_view need not end in a null character, so %s gets copies.
  LogPrintf("B %s(%#lx): %s%s%s\n", queue.Name(), static_cast<unsigned long>(pthread_self()), std::string(name).c_str(),
            origin.empty() ? "" : " from ", std::string(origin).c_str());
}

}  // namespace plinth
