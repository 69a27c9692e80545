#pragma once

#include <functional>
#include <memory>

#include "stages/statistics/image_stats.h"

/// Statistics that take a render of their own, measured only once something reads them: most settings never do, and
/// a render that measured them anyway spent more on them than on its own pixels. Copies share one measurement.
class zv_deferred_stats {
 public:
  /// All zero, as a measurement that was never asked for reads.
  zv_deferred_stats() = default;
  explicit zv_deferred_stats(const zv_image_stats& stats);
  /// `measure` must stay valid while a copy may still be read.
  explicit zv_deferred_stats(std::function<zv_image_stats()> measure);

  /// Measures them the first time. A measurement that fails leaves them to be measured again.
  const zv_image_stats& Get() const;

 private:
  struct State;
  std::shared_ptr<State> fState;
};
