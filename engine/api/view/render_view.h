#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "api/view/bitmap.h"
#include "settings/params.h"

class KvoOutlet;
class zv_negative;

namespace fotokern {

class ScreenPass;

/// Renders one picture for the screen, on one worker at a time, in passes of rising quality. Requests that pile up
/// give way to the newest; while they keep coming, only coarse passes are made. Make it with std::make_shared.
class render_t : public std::enable_shared_from_this<render_t> {
 public:
  struct Request {
    zv_params fParams;
    float fScale = 1;
    bool fCropOnly = false;
  };

  render_t(std::shared_ptr<const zv_negative> negative, KvoOutlet& outlet)
      : fNegative(std::move(negative)), fOutlet(outlet) {}

  /// The request is handed on by its pointer: its settings are some fourteen kilobytes, and each copy of them on the
  /// way to the worker cost a few microseconds of the move.
  void RenderAsync(std::unique_ptr<const Request> request);
  /// Ends the running pass; the requests that follow are served as usual.
  void Abort() { fAbort = true; }
  /// Nothing is delivered once this returns.
  void Close();

 private:
  /// Each is one level finer than the one before.
  enum Quality : uint32_t { kFinal, kIntermediate, kCoarse };

  void Work();
  std::unique_ptr<const Request> TakeRequest(bool& isInterim);
  bool BeginClosingPasses();
  bool IsOvertakenBy(std::chrono::steady_clock::time_point deadline);
  uint32_t LevelOf(const Request& request, Quality quality) const;
  std::unique_ptr<ScreenPass> Pass(const Request& request, Quality quality) const;
  /// The picture of `coarser`, the pass before, is delivered first.
  bool RenderPass(ScreenPass& pass, Quality quality, bool awaitNewer = false, ScreenPass* coarser = nullptr);

  const std::shared_ptr<const zv_negative> fNegative;
  KvoOutlet& fOutlet;
  std::atomic<bool> fAbort = false;
  std::atomic<bool> fClosed = false;
  Quality fLastQuality = kFinal;  ///< The worker's own.

  std::mutex fMutex;  ///< Guards the rest.
  std::condition_variable fWake;
  std::unique_ptr<const Request> fPending;
  uint32_t fRequestCount = 0;  ///< Since the worker last took one.
  bool fRunning = false;
  bool fInFinal = false;
};

}  // namespace fotokern
