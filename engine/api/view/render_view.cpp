#include "api/view/render_view.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "api/client/sniffer.h"
#include "api/view/outlet.h"
#include "api/view/still_render.h"
#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/geometry/polygon.h"
#include "foundation/platform/log.h"
#include "foundation/scratch/scratch.h"
#include "foundation/threads/early_job.h"
#include "foundation/threads/task_queues.h"
#include "foundation/threads/thread_pool.h"
#include "negative/engine_negative.h"
#include "render/context/render.h"
#include "render/pipe/stage.h"

namespace fotokern {
namespace {

using namespace Velmora::FQManagerUtils;

/// How long requests must pause before a drag counts as over; a few frames, so that the picture sharpens at once.
constexpr std::chrono::milliseconds kSettleTime(80);
/// A level may be this much smaller than what was asked for.
constexpr double kLevelSlack = 1.1;
constexpr int64_t kLeastHeadroom = 8 << 20;
/// About what a pass spends on building its pipe before it shares out its tiles.
constexpr std::chrono::microseconds kPreparationTime(1000);

/// The box around the crop, in pixels of a picture of that size; the whole picture unless the crop alone is shown.
dng_rect AreaShown(const zv_negative& negative, const render_t::Request& request, dng_point size) {
  if (!request.fCropOnly) return dng_rect(size);
  const zv_crop_corners corners = request.fParams.fCrop.Corners(negative.DefaultCropAspectRatio());
  const dng_rect_real64 box = zv_polygon({corners.begin(), corners.end()}).BoundingBox();
  const auto span = [](double first, double last, int32_t length) {
    const int32_t start = Clamp(RoundTo<int32_t>(first * length), 0, length - 1);
    return std::pair(start, Clamp(RoundTo<int32_t>(last * length), start + 1, length));
  };
  const auto [top, bottom] = span(box.t, box.b, size.v);
  const auto [left, right] = span(box.l, box.r, size.h);
  return {top, left, bottom, right};
}

/// The coarse pass has a quarter of the resolution that was asked for, where the negative has such a level.
uint32_t CoarseLevel(const zv_negative& negative, float scale) {
  const dng_point finalSize = negative.OriginalFinalSize();
  const dng_point fullSize = negative.LevelBounds(0).Size();
  const double density = std::max(double(fullSize.v) / finalSize.v, double(fullSize.h) / finalSize.h);
  uint32_t level = 0;
  for (double share = scale / density / 2 / kLevelSlack; share > 0 && share < 1; share *= 2) {
    if (level + 1 == zv_negative::kLevelCount || !negative.HasLevel(level + 1)) break;
    ++level;
  }
  return level;
}

/// On the level's own grid, so that nothing is resampled, unless a tilted crop has to be.
zv_render_request PlanLevel(const zv_negative& negative, const render_t::Request& request, uint32_t level) {
  const zv_crop_params& crop = request.fParams.fCrop;
  const dng_point levelSize = negative.LevelBounds(level).Size();
  if (!request.fCropOnly || crop.fAngle == 0) {
    return {levelSize, levelSize, AreaShown(negative, request, levelSize), level};
  }
  const dng_point size = negative.ComputeScaledSize(crop, double(levelSize.h) / negative.OriginalFinalSize().h);
  return {.fOutputSize = size,
          .fFinalSize = size,
          .fArea = dng_rect(size),
          .fLevel = level,
          .fTransform = CropRenderTransform(negative, crop),
          .fCropApplied = true};
}

}  // namespace

/// A pass's picture, which another thread may make before the pass needs it: though its six megabytes are left
/// uncleared, the heap may still have to map them afresh, which the render's worker need not wait for.
class AheadPicture {
 public:
  /// Does nothing once the pass has taken its picture; a picture that cannot be made, the pass makes itself.
  void Make(dng_point size) noexcept {
    {
      const std::lock_guard lock(fMutex);
      if (fState != State::kWanted) return;
      fState = State::kMaking;
    }
    KvoBitmap bitmap;
    try {
      bitmap = KvoBitmap(size);
    } catch (...) {
      // The pass makes its picture itself, and reports why it cannot.
    }
    const std::lock_guard lock(fMutex);
    fBitmap = std::move(bitmap);
    fState = State::kMade;
    fMade.notify_all();
  }

  /// Of the size asked for, whatever the one made; waits for one in the making.
  KvoBitmap Take(dng_point size) {
    std::unique_lock lock(fMutex);
    fMade.wait(lock, [&] { return fState != State::kMaking; });
    fState = State::kTaken;
    return fBitmap.fSize == size ? std::move(fBitmap) : KvoBitmap(size);
  }

 private:
  enum class State { kWanted, kMaking, kMade, kTaken };

  std::mutex fMutex;
  std::condition_variable fMade;
  State fState = State::kWanted;
  KvoBitmap fBitmap;
};

/// A pass's pipe and the picture that it fills. Both pipes stand until the final picture has been delivered: taking
/// one down frees every thread's buffers and the stages' tables, which need not delay any picture. A pass keeps the
/// host that built its pipe, whose sniffer the stages may hold.
class ScreenPass {
 public:
  ScreenPass(const zv_negative& negative, const render_t::Request& request, uint32_t level, RenderKind kind,
             const std::atomic<bool>& abort)
      : fNegative(negative),
        fRequest(request),
        fLevel(level),
        fKind(kind),
        fSniffer(&abort),
        fHost(nullptr, &fSniffer) {}

  /// Has a helper that the request woke do what `before`, the intermediate pass, does not wait for, while it builds
  /// and renders: its picture is made, and then this pass's pipe is built and its picture made, so that none of it
  /// holds up the render's worker. This pass builds its pipe itself if no helper has begun by the time it runs.
  void BuildAhead(ScreenPass& before) {
    fBuilding.emplace(zv_thread_pool::ForHelpers(), [this, &before] {
      before.MakePictureAhead();
      Build();
      MakePictureAhead();
    });
  }

  const render_t::Request& Request() const { return fRequest; }

  /// Hands the picture on while the pipe still stands. Where a finer pass follows, the helpers stay awake from the
  /// tiles through the hand-over, rather than fall asleep in it and have to be woken one after another. With
  /// `handOver`, one of them delivers the picture, which wakes whoever waits for it, while the caller goes on to the
  /// finer pass, whose picture must wait for AwaitHandOver.
  dng_error_code Run(bool finerFollows, const std::function<void(KvoBitmap&)>& deliver, bool handOver = false) {
    fSniffer.RunWith(fHost, [&](zv_host& host) {
      if (fBuilding) {
        fBuilding->Wait();
      } else {
        WakeHelpers();
        Build();
      }
      fBitmap = fPicture.Take(fPlan.fArea.Size());
      if (finerFollows) WakeHelpers();
      fRender->Run(host, fPlan.fArea);
      if (handOver) {
        fHandOver.emplace(zv_thread_pool::ForHelpers(), [this, deliver] { deliver(fBitmap); });
      } else {
        deliver(fBitmap);
      }
    });
    return fSniffer.ErrorCode();
  }

  /// Once the picture that Run handed over has been delivered, or has failed to be; at once when there was none.
  dng_error_code AwaitHandOver() {
    if (fHandOver) {
      try {
        fHandOver->Wait();
      } catch (...) {
        fHandOverError = CurrentErrorCode();
      }
      fHandOver.reset();
    }
    return fHandOverError;
  }

 private:
  /// While the pipe is built, rather than one after another once its tiles wait for them. They are mostly awake
  /// already, since the request woke them.
  static void WakeHelpers() {
    zv_thread_pool::ForHelpers().StayAwakeUntil(std::chrono::steady_clock::now() + kPreparationTime);
  }

  void Build() {
    zv_params params = fRequest.fParams;
    PrepareForDisplay(fHost, fNegative, params, fKind);
    fPlan = PlanLevel(fNegative, fRequest, fLevel);
    zv_scratch::Purge(std::max<int64_t>(fPlan.fArea.PixelCount() * 16, kLeastHeadroom));
    // The sink writes into the picture only once the tiles run, so the picture may still be in the making meanwhile.
    fSink = MakeBitmapSink(fBitmap, fPlan.fArea.TL(), RenderedPlanes(fNegative, params));
    fRender.emplace(fNegative, *fSink);
    fRender->BuildRenderPipe(fHost, params, fPlan);
  }

  void MakePictureAhead() noexcept {
    try {
      fPicture.Make(PlanLevel(fNegative, fRequest, fLevel).fArea.Size());
    } catch (...) {
      // The pass plans again, and reports why it cannot.
    }
  }

  const zv_negative& fNegative;
  const render_t::Request& fRequest;
  const uint32_t fLevel;
  const RenderKind fKind;

  fq_sniffer fSniffer;
  zv_host fHost;
  zv_render_request fPlan;
  AheadPicture fPicture;
  KvoBitmap fBitmap;
  std::unique_ptr<zv_pipe_stage> fSink;
  std::optional<zv_render> fRender;
  dng_error_code fHandOverError = kErrorNone;
  // Last, so that work still under way ends before the rest goes.
  std::optional<zv_early_job> fBuilding;
  std::optional<zv_early_job> fHandOver;
};

void render_t::RenderAsync(std::unique_ptr<const Request> request) {
  {
    const std::lock_guard lock(fMutex);
    if (!fRunning) {
      fOutlet.Start(
          plinth::ParDef(), [self = shared_from_this()] { self->Work(); }, "render_async_work", "render_async");
      fRunning = true;
    }
    if (fInFinal) fAbort = true;
    fPending = std::move(request);
    ++fRequestCount;
    fWake.notify_all();
  }
  // The helpers wake while the worker does, rather than once it has begun to build its first pipe.
  zv_thread_pool::ForHelpers().StayAwakeUntil(std::chrono::steady_clock::now() + kPreparationTime);
}

void render_t::Close() {
  fOutlet.Silence(fClosed);
  const std::lock_guard lock(fMutex);
  fPending.reset();
  fAbort = true;
  fWake.notify_all();
}

std::unique_ptr<const render_t::Request> render_t::TakeRequest(bool& isInterim) {
  const std::lock_guard lock(fMutex);
  isInterim |= std::exchange(fRequestCount, 0) > 1;
  fInFinal = fAbort = false;
  fRunning = fPending != nullptr;
  return std::move(fPending);
}

bool render_t::BeginClosingPasses() {
  const std::lock_guard lock(fMutex);
  fInFinal = true;
  return !fPending;
}

bool render_t::IsOvertakenBy(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(fMutex);
  return fWake.wait_until(lock, deadline, [&] { return fPending || fAbort; });
}

void render_t::Work() {
  bool isInterim = false;
  while (const std::unique_ptr<const Request> request = TakeRequest(isInterim)) {
    if (isInterim && !RenderPass(*Pass(*request, kCoarse), kCoarse)) continue;
    const std::unique_ptr<ScreenPass> intermediate = Pass(*request, kIntermediate);
    const std::unique_ptr<ScreenPass> final = Pass(*request, kFinal);
    bool isShown = BeginClosingPasses();
    if (isShown) {
      final->BuildAhead(*intermediate);
      isShown = RenderPass(*intermediate, kIntermediate, isInterim);
    }
    if (isShown) RenderPass(*final, kFinal, false, intermediate.get());
    if (intermediate->AwaitHandOver() != kErrorNone) isShown = false;
    // When even the intermediate pass cannot keep up with the requests, nothing would be seen without coarse ones.
    isInterim |= !isShown;
  }
}

std::unique_ptr<ScreenPass> render_t::Pass(const Request& request, Quality quality) const {
  return std::make_unique<ScreenPass>(*fNegative, request, LevelOf(request, quality),
                                      quality == kFinal ? RenderKind::kScreen : RenderKind::kCoarse, fAbort);
}

uint32_t render_t::LevelOf(const Request& request, Quality quality) const {
  const uint32_t coarseLevel = CoarseLevel(*fNegative, request.fScale);
  return coarseLevel - std::min<uint32_t>(coarseLevel, kCoarse - quality);
}

bool render_t::RenderPass(ScreenPass& pass, Quality quality, bool awaitNewer, ScreenPass* coarser) {
  const auto deadline = std::chrono::steady_clock::now() + kSettleTime;
  // By value, since a helper may deliver the picture once this has returned.
  const auto deliver = [this, shown = &pass, quality, awaitNewer, deadline, coarser](KvoBitmap& bitmap) {
    if (awaitNewer && IsOvertakenBy(deadline)) ThrowDngError(kErrorCancelled);
    if (coarser) {
      if (const dng_error_code error = coarser->AwaitHandOver(); error != kErrorNone) ThrowDngError(error);
    }
    // A finer pass follows: the helpers stay awake through the hand-over rather than fall asleep in it. They are
    // awake still, so this costs nothing unless the pass took long.
    if (quality != kFinal) {
      zv_thread_pool::ForHelpers().StayAwakeUntil(std::chrono::steady_clock::now() + kPreparationTime);
    }

    const dng_rect area = AreaShown(*fNegative, shown->Request(), fNegative->OriginalFinalSize());
    const auto status = FQStatusType((quality < fLastQuality ? FQStatusTypePreviewComplete : 0) |
                                     (quality == kFinal ? FQStatusTypeRenderComplete : 0));
    fOutlet.Deliver(fClosed, [&](KvoOutlet::Listener& listener) {
      listener.setImage(std::move(bitmap.fPixels), bitmap.fSize.h, bitmap.fSize.v,
                        {float(area.l), float(area.t), float(area.W()), float(area.H())},
                        quality == kFinal ? FQLayerTypeBoth : FQLayerTypeForeground, status);
    });
    fLastQuality = quality;
  };
  // Only the intermediate pass's picture is left to a helper, and only when it is shown at once: a final pass follows,
  // which waits for it.
  const bool handOver = quality == kIntermediate && !awaitNewer;
  const dng_error_code error = pass.Run(quality != kFinal, deliver, handOver);
  if (error != kErrorNone && error != kErrorCancelled) LogPrintf("A render failed with error %d\n", error);
  return error == kErrorNone;
}

}  // namespace fotokern
