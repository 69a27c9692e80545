/*
 * Runs a measurement at the first read and keeps its result in a state that all copies share.
 */
#include "stages/statistics/deferred_stats.h"

#include <mutex>
#include <optional>
#include <utility>

struct zv_deferred_stats::State {
  std::mutex fMutex;
  std::function<zv_image_stats()> fMeasure;
  std::optional<zv_image_stats> fStats;
};

zv_deferred_stats::zv_deferred_stats(const zv_image_stats& stats) : fState(std::make_shared<State>()) {
  fState->fStats = stats;
}

zv_deferred_stats::zv_deferred_stats(std::function<zv_image_stats()> measure) : fState(std::make_shared<State>()) {
  fState->fMeasure = std::move(measure);
}

const zv_image_stats& zv_deferred_stats::Get() const {
  static const zv_image_stats kNone;
  if (!fState) return kNone;
  // Held while measuring, so other readers wait for the one result. The measurement must not read
  // these same statistics.
  const std::lock_guard lock(fState->fMutex);
  if (!fState->fStats) fState->fStats = fState->fMeasure();
  return *fState->fStats;
}
