#pragma once

#include <cstdint>

/// Cooperative cancellation and progress. Long work polls its sniffer, which raises when the work is to stop.
class dng_abort_sniffer {
 public:
  static constexpr int32_t kHighestPriority = 2;

  virtual ~dng_abort_sniffer() = default;

  /// From 0 to kHighestPriority.
  int32_t Priority() const { return fPriority; }
  void SetPriority(int32_t priority) { fPriority = priority; }

  virtual bool ThreadSafe() const { return false; }
  virtual bool SupportsPriorityWait() const { return false; }

  /// Raises, as a rule kErrorCancelled, to stop the work.
  virtual void Sniff() = 0;
  /// Opens a task that takes `fraction` of what is left of the enclosing one.
  virtual void StartTask(const char* /*name*/, double /*fraction*/) {}
  virtual void EndTask() {}
  /// Progress within the innermost task, from 0 to 1.
  virtual void UpdateProgress(double /*fraction*/) {}

  // The same for a sniffer that may be null.
  static void SniffForAbort(dng_abort_sniffer* sniffer) {
    if (sniffer) sniffer->Sniff();
  }
  static void StartTask(dng_abort_sniffer* sniffer, const char* name, double fraction) {
    if (sniffer) sniffer->StartTask(name, fraction);
  }
  static void EndTask(dng_abort_sniffer* sniffer) {
    if (sniffer) sniffer->EndTask();
  }
  static void UpdateProgress(dng_abort_sniffer* sniffer, double fraction) {
    if (sniffer) sniffer->UpdateProgress(fraction);
  }

 private:
  int32_t fPriority = kHighestPriority;
};

/// Keeps a task open on a sniffer, which may be null, for a scope.
class dng_sniffer_task_scope {
 public:
  explicit dng_sniffer_task_scope(dng_abort_sniffer* sniffer, const char* name = nullptr, double fraction = 0.0)
      : fSniffer(sniffer) {
    dng_abort_sniffer::StartTask(fSniffer, name, fraction);
  }
  ~dng_sniffer_task_scope() { dng_abort_sniffer::EndTask(fSniffer); }
  dng_sniffer_task_scope(const dng_sniffer_task_scope&) = delete;
  dng_sniffer_task_scope& operator=(const dng_sniffer_task_scope&) = delete;

  void Sniff() const { dng_abort_sniffer::SniffForAbort(fSniffer); }
  void UpdateProgress(double fraction) const { dng_abort_sniffer::UpdateProgress(fSniffer, fraction); }

 private:
  dng_abort_sniffer* fSniffer;
};
