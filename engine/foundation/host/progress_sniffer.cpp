/*
 * Maps nested tasks onto one position from 0 to 1: StartTask pushes a slice of what remains,
 * UpdateProgress moves within the top slice, EndTask jumps to its end, and one mutex guards both
 * the position and the stack.
 */
#include "foundation/host/progress_sniffer.h"

#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/timer.h"

void zv_sniffer::Sniff() {
  if (fUpdateInterval <= 0) return PeriodicSniff();
  const double last = fLastHookTime.load(std::memory_order_relaxed);
  if (last != 0 && std::abs(TickTimeInSeconds() - last) <= fUpdateInterval) return;
  PeriodicSniff();
  // Stored only once the hook has returned, so after one that raised, the next poll calls it
  // again.
  fLastHookTime.store(TickTimeInSeconds(), std::memory_order_relaxed);
}

void zv_sniffer::StartTask(const char*, double fraction) {
  constexpr size_t kMaxDepth = 100;
  const std::lock_guard lock(fMutex);
  if (fOpenTasks.size() >= kMaxDepth) ThrowDngError(kErrorProgram);
  // At 0.5 of the whole job, a task of fraction 0.5 covers 0.5 to 0.75.
  fOpenTasks.push_back({fCurrent, fCurrent + (InnermostTask().end - fCurrent) * fraction});
}

void zv_sniffer::EndTask() {
  const std::lock_guard lock(fMutex);
  if (fOpenTasks.empty()) return;
  fCurrent = fOpenTasks.back().end;
  fOpenTasks.pop_back();
}

void zv_sniffer::UpdateProgress(double fraction) {
  {
    // Released before Sniff, whose hook may call Progress and lock the same mutex.
    const std::lock_guard lock(fMutex);
    const Range task = InnermostTask();
    fCurrent = task.start + (task.end - task.start) * fraction;
  }
  Sniff();
}

double zv_sniffer::Progress() const {
  const std::lock_guard lock(fMutex);
  return fCurrent;
}
