/*
 * Hands finished pictures to a single listener and counts background work until it has ended. One
 * mutex guards the listener and the silencing flags, another the count, so a slow listener does
 * not hold up the counting.
 */
#include "api/view/outlet.h"

#include <utility>

#include "foundation/core/errors.h"
#include "foundation/platform/log.h"
#include "foundation/threads/task_queues.h"

void KvoOutlet::SetListener(std::shared_ptr<Listener> listener) {
  const std::lock_guard lock(fListenerMutex);
  fListener.swap(listener);
}

bool KvoOutlet::Deliver(const std::atomic<bool>& silenced, const std::function<void(Listener&)>& call) {
  const std::lock_guard lock(fListenerMutex);
  if (silenced) return false;
  if (fListener) call(*fListener);
  return true;
}

void KvoOutlet::Silence(std::atomic<bool>& silenced) {
  const std::lock_guard lock(fListenerMutex);
  silenced = true;
}

void KvoOutlet::Start(plinth::TCQueue& queue, std::function<void()> work, std::string_view name,
                      std::string_view origin) {
  auto counted = [this, work = std::move(work)]() mutable {
    try {
      // The work is destroyed with this statement, so what it captured is gone before NoteEnded
      // can let a waiter go.
      std::exchange(work, nullptr)();
    } catch (...) {
      LogPrintf("Background work failed with error %d\n", CurrentErrorCode());
    }
    NoteEnded();
  };
  // Held until the count is raised, so that quick work cannot lower it first.
  const std::lock_guard lock(fWorkMutex);
  plinth::RunLambda(queue, std::move(counted), name, origin);
  ++fWorkCount;
}

void KvoOutlet::NoteEnded() {
  const std::lock_guard lock(fWorkMutex);
  if (--fWorkCount == 0) fIdle.notify_all();
}

void KvoOutlet::WaitUntilIdle() {
  std::unique_lock lock(fWorkMutex);
  fIdle.wait(lock, [&] { return fWorkCount == 0; });
}
