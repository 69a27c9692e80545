#pragma once

#include <atomic>

#include "api/client/client.h"
#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/progress_sniffer.h"

/// One use of the engine by the editor: it can be aborted from any thread, and keeps its first failure.
class fq_sniffer : public zv_sniffer {
 public:
  /// Raises as fq_Begin does.
  explicit fq_sniffer(const std::atomic<bool>* abortRequested = nullptr)
      : zv_sniffer(0), fAbortRequested(abortRequested) {
    fq_Begin();
  }
  ~fq_sniffer() override { fq_End(); }

  dng_error_code ErrorCode() const { return fErrorCode; }

  /// Calls `operation` with a host of its own, unless an earlier one has failed. Returns whether all is well.
  bool Run(auto&& operation) noexcept {
    return Guard([&] {
      zv_host host(nullptr, this);
      operation(host);
    });
  }

  /// As Run, with a host whose sniffer is this one and that outlives the call, such as one whose pipes stand longer.
  bool RunWith(zv_host& host, auto&& operation) noexcept {
    return Guard([&] { operation(host); });
  }

  bool ThreadSafe() const override { return true; }

 private:
  bool Guard(auto&& work) noexcept {
    if (fErrorCode != kErrorNone) return false;
    try {
      CheckAbort();
      work();
    } catch (...) {
      fErrorCode = CurrentErrorCode();
    }
    return fErrorCode == kErrorNone;
  }

  void PeriodicSniff() override { CheckAbort(); }
  void CheckAbort() const {
    if (fAbortRequested && *fAbortRequested) ThrowDngError(kErrorCancelled);
  }

  const std::atomic<bool>* fAbortRequested;
  dng_error_code fErrorCode = kErrorNone;
};
