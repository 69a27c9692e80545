/*
 * Counts the uses of a shared object under the engine's lock and, when the last one ends, either
 * keeps its purgeable data on an idle list held to a budget or purges it at once.
 */
#include "color/core/pooled.h"

#include "color/core/globals.h"

void HuxPooled::BeginUse() {
  const auto lock = fGlobals.Lock();
  if (fIsIdle) {
    fGlobals.fIdleObjects.Remove(*this);
    fIsIdle = false;
  } else if (fUses == 0) {
    Restore();
  }
  ++fUses;
}

void HuxPooled::EndUse() noexcept {
  const auto lock = fGlobals.Lock();
  if (--fUses > 0) return;
  try {
    if (PurgeableSize() > 0 && PurgeableSize() <= fGlobals.Options().fIdleBudget) return JoinIdleObjects();
  } catch (const std::bad_alloc&) {
    // If memory ran out after the object was listed, it stays idle with its data; if before, it is
    // purged below.
    if (fIsIdle) return;
  }
  Purge();
}

void HuxPooled::JoinIdleObjects() {
  fGlobals.fIdleObjects.Add(shared_from_this());
  fIsIdle = true;

  const auto idle = fGlobals.fIdleObjects.Live();
  uint64_t total = 0;
  for (const auto& object : idle) total += object->PurgeableSize();
  for (const auto& oldest : idle) {
    if (total <= fGlobals.Options().fIdleBudget) break;
    total -= oldest->PurgeableSize();
    oldest->Purge();
    oldest->fIsIdle = false;
    fGlobals.fIdleObjects.Remove(*oldest);
  }
}
