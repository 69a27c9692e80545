#include "foundation/threads/task_group.h"

#include "foundation/core/errors.h"

void zv_task_group::Run(Lock& lock) {
  lock.unlock();
  const dng_error_code error = ErrorCodeOf([this] { fArena->Execute(fWork); });
  lock.lock();

  // The waiters need the lock, so they go on only after the hook, and they do so even if it raises.
  fDone = true;
  fCondition.notify_all();
  Completed(lock, error == kErrorNone);
  if (error != kErrorNone) ThrowDngError(error);
}

void zv_task_group::Wait(Lock& lock) {
  fCondition.wait(lock, [this] { return fDone; });
}

// Both take their own reference, which keeps the group alive while it runs or is waited for.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void AttachToSharedTask(zv_task_group::Lock& lock, std::shared_ptr<zv_task_group> group) {
  if (group) group->Run(lock);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param)
void DetachFromSharedTask(zv_task_group::Lock& lock, std::shared_ptr<zv_task_group> group) {
  if (group) group->Wait(lock);
}
