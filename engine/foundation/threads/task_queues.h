#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/threads/subject.h"

/// The engine's asynchronous work: named workers on five named queues.
namespace plinth {

class TCQueue;

/// Runs on the user-interface thread, through the function given to SetMainDispatcher.
TCQueue& SerMain();
/// One worker at a time, in order.
TCQueue& SerLogic();
/// For thumbnails and the like: this work, and the area tasks it starts, only get the time that the others leave.
TCQueue& ParLow();
TCQueue& ParDef();
TCQueue& ParHigh();

/// Makes the queues now; they are otherwise made on first use. They need no user interface.
void InitQueues();

/// The dispatcher arranges for a function to be called, later, on the user-interface thread.
using MainDispatcher = std::function<void(std::function<void()>)>;
void SetMainDispatcher(MainDispatcher dispatcher);

/// Work that can be scheduled any number of times. Make it with std::make_shared: its queue shares it while it waits.
class TCWorker : public TCSubject {
 public:
  /// `origin` names what started the worker; both texts serve the trace only.
  explicit TCWorker(std::string_view name, std::string_view origin = {}) : fName(name), fOrigin(origin) {}

  /// Queues the worker after a delay, or at once when that is negative. Without a queue it goes where it went last,
  /// else to SerMain. A worker that is already waiting is left as it is; one that is running may be scheduled again.
  /// When the queue cannot take it this raises, and the worker is idle again.
  void Schedule(TCQueue* queue, double delaySeconds);
  void Enqueue(TCQueue* queue) { Schedule(queue, -1.0); }

  const std::string& Name() const { return fName; }
  bool IsPending() const { return fPending; }
  bool IsRunning() const { return fRunning > 0; }
  /// Whether a run ended by an exception, which goes no further.
  bool HasFailed() const { return fFailed; }

 protected:
  virtual void Run() = 0;

 private:
  friend class TCQueue;

  void RunOn(const TCQueue& queue);

  std::string fName;
  std::string fOrigin;
  std::atomic<TCQueue*> fQueue = nullptr;
  std::atomic<bool> fPending = false;
  std::atomic<bool> fFailed = false;
  std::atomic<int> fRunning = 0;
};

class TCLambdaWorker final : public TCWorker {
 public:
  TCLambdaWorker(std::string_view name, std::string_view origin, std::function<void()> work)
      : TCWorker(name.empty() ? "LambdaWorker" : name, origin), fWork(std::move(work)) {}

 private:
  void Run() override { fWork(); }

  std::function<void()> fWork;
};

void RunLambda(TCQueue& queue, std::function<void()> work, std::string_view name = {}, std::string_view origin = {});

/// While this is on, the start of every task is written to the engine log.
void SetTraceTasks(bool trace);
bool IsTracingTasks();
void TraceTaskStart(const TCQueue& queue, std::string_view name, std::string_view origin);

}  // namespace plinth
