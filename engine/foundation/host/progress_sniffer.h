#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "foundation/host/abort_sniffer.h"

/// Turns nested tasks into one overall fraction, and asks its subclass about cancelling at most once per interval.
class zv_sniffer : public dng_abort_sniffer {
 public:
  static constexpr double kDefaultInterval = 0.1;

  /// With an interval of 0 every poll reaches PeriodicSniff, which suits a hook that only reads a flag.
  explicit zv_sniffer(double updateIntervalSeconds = kDefaultInterval) : fUpdateInterval(updateIntervalSeconds) {}

  void Sniff() override;
  void StartTask(const char* name, double fraction) override;
  void EndTask() override;
  void UpdateProgress(double fraction) override;

  /// Of the whole job, from 0 to 1.
  double Progress() const;

 protected:
  /// Raises to cancel the work. Runs on whichever thread polled.
  virtual void PeriodicSniff() = 0;

 private:
  struct Range {
    double start = 0;
    double end = 1;
  };

  Range InnermostTask() const { return fOpenTasks.empty() ? Range{} : fOpenTasks.back(); }

  const double fUpdateInterval;
  std::atomic<double> fLastHookTime = 0;

  mutable std::mutex fMutex;
  double fCurrent = 0;
  std::vector<Range> fOpenTasks;
};

/// The sniffer of a host that was given none: it follows the progress and never cancels.
class zv_default_sniffer final : public zv_sniffer {
 public:
  zv_default_sniffer() : zv_sniffer(1.0) {}
  bool ThreadSafe() const override { return true; }

 private:
  void PeriodicSniff() override {}
};
