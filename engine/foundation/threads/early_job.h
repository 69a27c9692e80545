#pragma once

#include <functional>
#include <memory>

class zv_thread_pool;

/// Work that a thread of the pools may begin at once, while its owner does something else. Whoever waits for it does
/// it, unless a thread has begun it already, so the owner never depends on a pool thread being free.
class zv_early_job {
 public:
  /// The work runs at most once, on a thread of the pool that matches the caller's, or in Wait.
  explicit zv_early_job(std::function<void()> work);
  /// On a thread of `pool`, such as the helpers that the caller has kept awake for its own work: one of them begins at
  /// once, where waking a sleeping thread took the caller some twenty microseconds and the thread as long again, and
  /// then goes on to the caller's other shares rather than compete with them for the processors.
  zv_early_job(zv_thread_pool& pool, std::function<void()> work);
  /// Waits for work that has begun; work that has not begun never runs. Raises nothing.
  ~zv_early_job();
  zv_early_job(const zv_early_job&) = delete;
  zv_early_job& operator=(const zv_early_job&) = delete;

  /// Returns once the work has ended, and raises what it raised.
  void Wait();

 private:
  struct State;
  std::shared_ptr<State> fState;
};
