#include "api/view/render_view.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "api/client/sniffer.h"
#include "api/view/outlet.h"
#include "api/view/still_render.h"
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

/// A pass's picture, made on another thread while the pass before renders, or while the first pass builds its pipe:
/// clearing its six megabytes once took a tenth of a move, and though they are now left as they are, the heap may
/// still have to map them afresh, which the render's worker need not wait for. The thread that has made
/// it goes on to the next pass's, if there is one, since waking a second thread held the render's own up as long as a
/// tile of the intermediate pass takes.
class EarlyBitmap {
 public:
  explicit EarlyBitmap(dng_point size, std::optional<dng_point> nextSize = std::nullopt)
      : fJob([this, size, nextSize] {
          fBitmap = KvoBitmap(size);
          if (nextSize) fNext = std::make_unique<EarlyBitmap>(*nextSize);
        }) {}

  /// Of the size asked for, whatever the one made.
  KvoBitmap Take(dng_point size) {
    fJob.Wait();
    return fBitmap.fSize == size ? std::move(fBitmap) : KvoBitmap(size);
  }

  /// The next pass's, begun once this one is made; none where that failed.
  EarlyBitmap* Next() noexcept {
    try {
      fJob.Wait();
    } catch (...) {
      // The pass makes its picture itself, and reports why it cannot.
    }
    return fNext.get();
  }

 private:
  KvoBitmap fBitmap;  ///< Before the job, which may be filling it until the job is gone.
  std::unique_ptr<EarlyBitmap> fNext;
  zv_early_job fJob;
};

/// A pass's pipe and the picture that it fills. The final pass's pipe is built on another thread while the
/// intermediate pass builds and renders its own, since the final pass would otherwise wait for its building as long as
/// for a third of its tiles. Both pipes stand until the final picture has been delivered: taking one down frees every
/// thread's buffers and the stages' tables, which need not delay any picture. A pass keeps the host that built its
/// pipe, whose sniffer the stages may hold.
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

  /// Begins building the pipe on another thread; the pass builds it itself if no thread has begun by the time it runs.
  void BuildAhead() {
    fBuilding.emplace([this] { Build(); });
  }

  /// Fills `early`'s picture where there is one, and hands the picture on while the pipe still stands.
  const render_t::Request& Request() const { return fRequest; }

  dng_error_code Run(EarlyBitmap* early, const std::function<void(KvoBitmap&)>& deliver) {
    fSniffer.RunWith(fHost, [&](zv_host& host) {
      fBuilding ? fBuilding->Wait() : Build();
      fBitmap = early ? early->Take(fPlan.fArea.Size()) : KvoBitmap(fPlan.fArea.Size());
      fRender->Run(host, fPlan.fArea);
      deliver(fBitmap);
    });
    return fSniffer.ErrorCode();
  }

 private:
  void Build() {
    // The helpers wake while the pipe is built, rather than one after another once its tiles wait for them.
    zv_thread_pool::ForHelpers().StayAwakeUntil(std::chrono::steady_clock::now() + kPreparationTime);
    zv_params params = fRequest.fParams;
    PrepareForDisplay(fHost, fNegative, params, fKind);
    fPlan = PlanLevel(fNegative, fRequest, fLevel);
    zv_scratch::Purge(std::max<int64_t>(fPlan.fArea.PixelCount() * 16, kLeastHeadroom));
    // The sink writes into the picture only once the tiles run, so the picture may still be in the making meanwhile.
    fSink = MakeBitmapSink(fBitmap, fPlan.fArea.TL(), RenderedPlanes(fNegative, params));
    fRender.emplace(fNegative, *fSink);
    fRender->BuildRenderPipe(fHost, params, fPlan);
  }

  const zv_negative& fNegative;
  const render_t::Request& fRequest;
  const uint32_t fLevel;
  const RenderKind fKind;

  fq_sniffer fSniffer;
  zv_host fHost;
  zv_render_request fPlan;
  KvoBitmap fBitmap;
  std::unique_ptr<zv_pipe_stage> fSink;
  std::optional<zv_render> fRender;
  std::optional<zv_early_job> fBuilding;  ///< Last, so that a building still under way ends before the rest goes.
};

void render_t::RenderAsync(Request request) {
  const std::lock_guard lock(fMutex);
  if (!fRunning) {
    fOutlet.Start(plinth::ParDef(), [self = shared_from_this()] { self->Work(); }, "render_async_work", "render_async");
    fRunning = true;
  }
  if (fInFinal) fAbort = true;
  fPending = std::move(request);
  ++fRequestCount;
  fWake.notify_all();
}

void render_t::Close() {
  fOutlet.Silence(fClosed);
  const std::lock_guard lock(fMutex);
  fPending.reset();
  fAbort = true;
  fWake.notify_all();
}

std::optional<render_t::Request> render_t::TakeRequest(bool& isInterim) {
  const std::lock_guard lock(fMutex);
  isInterim |= std::exchange(fRequestCount, 0) > 1;
  fInFinal = fAbort = false;
  fRunning = fPending.has_value();
  return std::exchange(fPending, std::nullopt);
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
  while (const std::optional<Request> request = TakeRequest(isInterim)) {
    if (isInterim && !RenderPass(*Pass(*request, kCoarse), kCoarse)) continue;
    const std::unique_ptr<EarlyBitmap> bitmaps = MakeEarlyBitmaps(*request);
    const std::unique_ptr<ScreenPass> intermediate = Pass(*request, kIntermediate);
    const std::unique_ptr<ScreenPass> final = Pass(*request, kFinal);
    bool isShown = BeginClosingPasses();
    if (isShown) {
      final->BuildAhead();
      isShown = RenderPass(*intermediate, kIntermediate, isInterim, bitmaps.get());
    }
    if (isShown) RenderPass(*final, kFinal, false, bitmaps ? bitmaps->Next() : nullptr);
    // When even the intermediate pass cannot keep up with the requests, nothing would be seen without coarse ones.
    isInterim |= !isShown;
  }
}

std::unique_ptr<ScreenPass> render_t::Pass(const Request& request, Quality quality) const {
  return std::make_unique<ScreenPass>(*fNegative, request, LevelOf(request, quality),
                                      quality == kFinal ? RenderKind::kScreen : RenderKind::kCoarse, fAbort);
}

std::unique_ptr<EarlyBitmap> render_t::MakeEarlyBitmaps(const Request& request) const {
  try {
    const auto size = [&](Quality quality) {
      return PlanLevel(*fNegative, request, LevelOf(request, quality)).fArea.Size();
    };
    return std::make_unique<EarlyBitmap>(size(kIntermediate), size(kFinal));
  } catch (...) {
    // The pass itself plans again, and reports why it cannot.
    return nullptr;
  }
}

uint32_t render_t::LevelOf(const Request& request, Quality quality) const {
  const uint32_t coarseLevel = CoarseLevel(*fNegative, request.fScale);
  return coarseLevel - std::min<uint32_t>(coarseLevel, kCoarse - quality);
}

bool render_t::RenderPass(ScreenPass& pass, Quality quality, bool awaitNewer, EarlyBitmap* early) {
  const auto deadline = std::chrono::steady_clock::now() + kSettleTime;
  const auto deliver = [&](KvoBitmap& bitmap) {
    if (awaitNewer && IsOvertakenBy(deadline)) ThrowDngError(kErrorCancelled);
    // A finer pass follows: the helpers stay awake through the hand-over rather than fall asleep in it.
    if (quality != kFinal) {
      zv_thread_pool::ForHelpers().StayAwakeUntil(std::chrono::steady_clock::now() + kPreparationTime);
    }

    const dng_rect area = AreaShown(*fNegative, pass.Request(), fNegative->OriginalFinalSize());
    const auto status = FQStatusType((quality < fLastQuality ? FQStatusTypePreviewComplete : 0) |
                                     (quality == kFinal ? FQStatusTypeRenderComplete : 0));
    fOutlet.Deliver(fClosed, [&](KvoOutlet::Listener& listener) {
      listener.setImage(std::move(bitmap.fPixels), bitmap.fSize.h, bitmap.fSize.v,
                        {float(area.l), float(area.t), float(area.W()), float(area.H())},
                        quality == kFinal ? FQLayerTypeBoth : FQLayerTypeForeground, status);
    });
    fLastQuality = quality;
  };
  const dng_error_code error = pass.Run(early, deliver);
  if (error != kErrorNone && error != kErrorCancelled) LogPrintf("A render failed with error %d\n", error);
  return error == kErrorNone;
}

}  // namespace fotokern
