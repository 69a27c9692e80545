#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

/// The named context in which a cache's computations run.
class zv_task_arena {
 public:
  explicit zv_task_arena(std::string_view name) : fName(name) {}

  const std::string& Name() const { return fName; }

  /// Runs the function on the calling thread and returns its result.
  template <typename Function>
  decltype(auto) Execute(Function&& function) const {
    return std::forward<Function>(function)();
  }

 private:
  std::string fName;
};

/// A piece of work that one thread does while others wait for it. All of them hold the same mutex, the owner's.
class zv_task_group {
 public:
  using Lock = std::unique_lock<std::mutex>;

  zv_task_group(std::shared_ptr<zv_task_arena> arena, std::function<void()> work)
      : fArena(std::move(arena)), fWork(std::move(work)) {}
  virtual ~zv_task_group() = default;

  /// Does the work with the lock released, then calls Completed and wakes the waiters. A failure of the work is
  /// raised after that, as a dng_exception and in this thread only. The lock is held again however Run ends.
  void Run(Lock& lock);
  /// Releases the lock until the work has ended, well or badly.
  void Wait(Lock& lock);

 protected:
  /// Called with the lock held, before any waiter goes on.
  virtual void Completed(Lock& /*lock*/, bool /*succeeded*/) {}

 private:
  std::shared_ptr<zv_task_arena> fArena;
  std::function<void()> fWork;
  std::condition_variable fCondition;
  bool fDone = false;
};

/// Runs a shared group, and keeps it alive although its hook may drop every other reference.
void AttachToSharedTask(zv_task_group::Lock& lock, std::shared_ptr<zv_task_group> group);
/// Waits for a shared group and keeps it alive meanwhile. Both functions accept a null group.
void DetachFromSharedTask(zv_task_group::Lock& lock, std::shared_ptr<zv_task_group> group);
