/*
 * Runs engine jobs one at a time on a worker thread. Post and Work share the waiting list under
 * fMutex, and fChanged wakes both the worker and those who wait in Flush.
 */
#include "edit/bridge/engine_queue.h"

namespace Kiravo {

EngineQueue::EngineQueue(IImageEditService& service)
    : fService(service), fThread([this](const std::stop_token& stop) { Work(stop); }) {}

EngineQueue::~EngineQueue() { Flush(); }

void EngineQueue::Post(Job job, std::optional<int> subject) {
  const std::lock_guard lock(fMutex);
  // Only the newest entry is compared: with subjects 1 and 2 waiting, another 1 goes behind the 2,
  // which keeps the order.
  if (subject && !fWaiting.empty() && fWaiting.back().subject == subject) fWaiting.pop_back();
  fWaiting.push_back({std::move(job), subject});
  fChanged.notify_all();
}

bool EngineQueue::IsIdle() const {
  const std::lock_guard lock(fMutex);
  return !fWorking && fWaiting.empty();
}

Task<> EngineQueue::Drained() {
  if (IsIdle()) co_return;
  const Completion<bool> done;
  Post([done](IImageEditService&) { done.Complete(true); });
  co_await WhileAlive(this, Await(done));
}

void EngineQueue::Flush() const {
  std::unique_lock lock(fMutex);
  fChanged.wait(lock, [this] { return !fWorking && fWaiting.empty(); });
}

void EngineQueue::Work(const std::stop_token& stop) {
  std::unique_lock lock(fMutex);
  // After a stop request the wait still returns true while jobs remain, so the loop ends only once
  // the list is empty.
  while (fChanged.wait(lock, stop, [this] { return !fWaiting.empty(); })) {
    Job job = std::move(fWaiting.front().job);
    fWaiting.pop_front();
    fWorking = true;
    lock.unlock();
    // The job and its captures are destroyed with this statement, before the lock is retaken and
    // the queue can count as idle.
    std::exchange(job, nullptr)(fService);
    lock.lock();
    fWorking = false;
    fChanged.notify_all();
  }
}

}  // namespace Kiravo
