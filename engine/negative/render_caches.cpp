#include "negative/render_caches.h"

void zv_render_caches::Clear() {
  // The entries are destroyed outside the lock, since they may release what other caches hold for them.
  decltype(fSlots) dropped;
  const std::lock_guard lock(fMutex);
  dropped.swap(fSlots);
}

std::shared_ptr<zv_render_caches::Slot> zv_render_caches::FindSlot(const std::type_info& type,
                                                                   std::shared_ptr<Slot> (*make)()) {
  const std::lock_guard lock(fMutex);
  for (const auto& [slotType, slot] : fSlots) {
    if (*slotType == type) return slot;
  }
  return fSlots.emplace_back(&type, make()).second;
}
