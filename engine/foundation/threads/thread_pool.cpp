#include "foundation/threads/thread_pool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "foundation/core/errors.h"
#include "foundation/platform/machine.h"
#include "foundation/threads/thread.h"

namespace {

// Starts out true on purpose: mold 1.10 can lay out a program wrongly, so that it fails to load, when all of its
// thread-local data is zero.
thread_local bool tInForeground = true;

void LowerPriorityOfCurrentThread() {
  constexpr int kBackgroundNiceness = 10;
  // Linux keeps a niceness for each thread. Where the call fails, the work merely competes on equal terms.
  const auto self = static_cast<id_t>(gettid());
  setpriority(PRIO_PROCESS, self, getpriority(PRIO_PROCESS, self) + kBackgroundNiceness);
}

/// Lets the other hardware thread of the core run meanwhile.
void Pause(int times) {
  for (int i = 0; i < times; ++i) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

// The pool's threads sleep on a word of their own rather than on a condition variable, from which a thread returns only
// once it holds the variable's mutex: the threads woken together then took the mutex one after another, and those
// that found it taken slept on it, so that the wakes that they were to pass on waited for them.

/// Returns once the word no longer holds the value.
void SleepWhile(std::atomic<uint32_t>& word, uint32_t value) { word.wait(value, std::memory_order_acquire); }

void WakeSleepersOf(std::atomic<uint32_t>& word, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) word.notify_one();
}

}  // namespace

// The pools are never destroyed, because their threads may still be at work while the process exits.

zv_thread_pool& zv_thread_pool::ForTasks() {
  static auto& pool = *new zv_thread_pool("zv_task", std::max(32u, 4 * ProcessorCount(true)));
  return pool;
}

zv_thread_pool& zv_thread_pool::ForBackground() {
  static auto& pool = *new zv_thread_pool("zv_background", std::max(2u, ProcessorCount(true)), true);
  return pool;
}

zv_thread_pool& zv_thread_pool::ForHelpers() {
  static auto& pool = *new zv_thread_pool("zv_helper", std::max(1u, ProcessorCount(true) - 1));
  return OnBackgroundThread() ? ForBackground() : pool;
}

bool zv_thread_pool::OnBackgroundThread() { return !tInForeground; }

void zv_thread_pool::Post(Job job, uint32_t copies) { Add(fOrdinary, std::move(job), copies); }

void zv_thread_pool::PostUrgent(Job job) { Add(fUrgent, std::move(job), 1); }

void zv_thread_pool::StayAwakeUntil(Clock::time_point deadline) {
  {
    const std::lock_guard lock(fMutex);
    const Clock::rep until = fAwakeUntil.load(std::memory_order_relaxed);
    if (deadline.time_since_epoch().count() <= until) return;
    fAwakeUntil.store(deadline.time_since_epoch().count(), std::memory_order_relaxed);
    // While they are awake, or being woken, the later deadline is all that they need: waking a thread costs its waker
    // some twenty microseconds on this kind of machine, and a screen pass extends the time several times.
    if (Clock::now().time_since_epoch().count() < until) return;
  }
  // As with work, each thread that wakes passes the call on.
  PassOnWakes();
}

bool zv_thread_pool::IsAwakeTime() const {
  return Clock::now().time_since_epoch().count() < fAwakeUntil.load(std::memory_order_relaxed);
}

void zv_thread_pool::WaitAwake() const {
  constexpr int kPausesBetweenYields = 16;
  while (fWaitingCopies.load(std::memory_order_relaxed) == 0 && IsAwakeTime()) {
    Pause(kPausesBetweenYields);
    std::this_thread::yield();
  }
}

void zv_thread_pool::LockAwake(std::unique_lock<std::mutex>& lock) {
  constexpr int kPausesBetweenTries = 4;
  constexpr int kTriesBetweenYields = 16;
  constexpr int kTries = 1024;
  for (int i = 1; i <= kTries; ++i) {
    if (lock.try_lock()) return;
    Pause(kPausesBetweenTries);
    if (i % kTriesBetweenYields == 0) std::this_thread::yield();
  }
  lock.lock();
}

void zv_thread_pool::Add(std::deque<Entry>& queue, Job job, uint32_t copies) {
  if (copies == 0) return;
  {
    const std::lock_guard lock(fMutex);
    Grow(copies);
    queue.push_back({std::move(job), copies});
    fWaitingCopies += copies;
    fWakesDue += std::min(copies, fSleepers.load());
  }
  // Each thread that wakes passes the wakes on, which keeps the cost of waking many away from the poster. While the
  // threads are kept awake, those still asleep are being woken already, and each passes on the wakes that the copies
  // need: the poster wakes nobody then, since each wake cost it some twenty microseconds, forty for the two that it
  // gave, which a render's worker spent on every job that it posted before its helpers were up.
  if (!IsAwakeTime()) PassOnWakes();
}

void zv_thread_pool::PassOnWakes() {
  // Two at a time reach every thread in a logarithmic number of rounds, each round a thread's wake-up; one call that
  // woke them all made the passes of the screen a fifth slower on a busy machine, where the woken threads took the
  // processor of the one that woke them.
  constexpr uint32_t kWakesAtATime = 2;
  uint32_t wanted = IsAwakeTime() ? kWakesAtATime : 0;
  for (uint32_t due = fWakesDue.load(std::memory_order_relaxed); due > 0;) {
    const uint32_t taken = std::min(due, kWakesAtATime);
    if (fWakesDue.compare_exchange_weak(due, due - taken, std::memory_order_relaxed)) {
      wanted = std::max(wanted, taken);
      break;
    }
  }
  uint32_t given = 0;
  for (uint32_t sleepers = fSleepers.load(std::memory_order_relaxed); given < wanted && sleepers > 0;) {
    const uint32_t count = std::min(wanted, sleepers);
    if (fSleepers.compare_exchange_weak(sleepers, sleepers - count, std::memory_order_relaxed)) given = count;
  }
  // Nobody is left to wake for the wakes that are still due.
  if (given < wanted) fWakesDue.store(0, std::memory_order_relaxed);
  if (given == 0) return;
  fWakes.fetch_add(given, std::memory_order_release);
  WakeSleepersOf(fWakes, given);
}

void zv_thread_pool::Sleep() {
  for (;;) {
    uint32_t wakes = fWakes.load(std::memory_order_acquire);
    if (wakes == 0) {
      SleepWhile(fWakes, 0);
    } else if (fWakes.compare_exchange_weak(wakes, wakes - 1, std::memory_order_acquire)) {
      return;
    }
  }
}

void zv_thread_pool::Grow(uint32_t copies) {
  const size_t wanted = std::min<size_t>(fBusyThreads + fWaitingCopies + copies, std::max(fLimit, copies));
  try {
    for (; fThreads < wanted; ++fThreads) std::thread([this] { Serve(); }).detach();
  } catch (const std::system_error&) {
    if (fThreads == 0) ThrowDngError(kErrorMemoryFull);
  }
}

zv_thread_pool::Job zv_thread_pool::Take() {
  std::deque<Entry>& queue = fUrgent.empty() ? fOrdinary : fUrgent;
  --fWaitingCopies;
  if (--queue.front().copies > 0) return queue.front().job;
  Job job = std::move(queue.front().job);
  queue.pop_front();
  return job;
}

void zv_thread_pool::Serve() {
  SetCurrentThreadName(fName);
  tInForeground = !fBackground;
  if (fBackground) LowerPriorityOfCurrentThread();

  std::unique_lock lock(fMutex);
  for (;;) {
    // Checked again with the lock held, since the time may have been extended without a call to wake.
    while (fWaitingCopies == 0 && IsAwakeTime()) {
      lock.unlock();
      WaitAwake();
      LockAwake(lock);
    }
    if (fWaitingCopies == 0) {
      ++fSleepers;
      lock.unlock();
      Sleep();
      PassOnWakes();
      LockAwake(lock);
      continue;
    }
    Job job = Take();
    ++fBusyThreads;
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
    --fBusyThreads;
  }
}
