/*
 * Renders pictures to be kept or listed: a whole one within bounds, a square thumbnail, or one
 * read row by row in stripes. All of them pass through PrepareForDisplay, which sets the output
 * form before the negative prepares the settings. The striped render builds its pipe once and runs
 * it for each stripe. GetRows and LendRows bring in the stripe that holds the wanted rows through
 * MoveToStripeAt, which then has RenderAhead start the following ones. Stripes circulate between
 * the one being read, those ahead and a free list.
 */
#include "api/view/still_render.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "foundation/core/errors.h"
#include "foundation/core/memory.h"
#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/buffer_image.h"
#include "foundation/image/image.h"
#include "geometry/valid_area/crop_fitting.h"
#include "negative/engine_negative.h"
#include "render/context/render.h"
#include "render/pipe/image_stages.h"
#include "render/stages/table.h"
#include "settings/params.h"

namespace {

constexpr int32_t kLargestSmallPreview = 320;

// Shrinks but never enlarges, and keeps the proportions; a bound of zero or less sets no limit. A
// picture 6000 wide and 4000 high in bounds of 1500 by 1500 is scaled by the smaller of 0.25 and
// 0.375, to 1500 by 1000. A very narrow picture keeps at least one pixel each way.
dng_point FittedWithin(dng_point size, dng_point bounds) {
  double scale = 1;
  if (bounds.h > 0) scale = std::min(scale, double(bounds.h) / size.h);
  if (bounds.v > 0) scale = std::min(scale, double(bounds.v) / size.v);
  return {std::max(RoundTo<int32_t>(size.v * scale), 1), std::max(RoundTo<int32_t>(size.h * scale), 1)};
}

std::unique_ptr<dng_image> Turned(std::unique_ptr<dng_image> image, dng_orientation orientation) {
  image->Rotate(orientation);
  return image;
}

/// What the user has turned the picture by, beyond its own orientation, which the frame follows.
void TakeUserOrientation(const zv_negative& negative, zv_params& params, dng_orientation total) {
  params.fView.fOrientation = negative.ComputeOrientation().Inverse() + total;
}

/// The settings of a saved render, and its size.
dng_point PrepareForSaving(zv_host& host, const zv_negative& negative, zv_params& params, dng_orientation orientation,
                           dng_point bounds) {
  PrepareForDisplay(host, negative, params, RenderKind::kSave);
  params.fView.fReadsOnce = true;
  TakeUserOrientation(negative, params, orientation);
  // The bounds are meant for the turned picture, but the size is that before turning. For a
  // quarter turn, bounds 1200 wide and 800 high therefore become 800 wide and 1200 high.
  return FittedWithin(negative.ComputeScaledSize(params), orientation.FlipD() ? Transpose(bounds) : bounds);
}

}  // namespace

/// The memory of a stripe of rows, and the picture's rows that it holds at present.
class zv_striped_render::Stripe {
 public:
  Stripe(const dng_rect& bounds, uint32_t planes, int32_t rows, dng_memory_allocator& allocator)
      : fBounds(bounds),
        fPlanes(planes),
        fMemory(allocator.Allocate(
            ComputeBufferSize(PixelType::kUint8, {rows, bounds.Size().h}, planes, RowPadding::kNone))),
        fRows(rows) {}

  uint32_t Planes() const { return fPlanes; }
  // Empty until the first MoveTo, which must also come before Image.
  dng_rect Rows() const { return fImage ? fImage->Bounds() : dng_rect(); }
  const dng_image& Image() const { return *fImage; }
  dng_pixel_buffer View(const dng_rect& area) const { return fPixels.View(area); }

  /// The rows from `top` on, as many as it holds, to be put anew.
  dng_image& MoveTo(int32_t top) {
    // The last stripe may be shorter: of 1000 rows in stripes of 256, the one from 768 on holds
    // 232.
    const dng_rect rows(top, fBounds.l, std::min(top + fRows, fBounds.b), fBounds.r);
    fPixels =
        dng_pixel_buffer(rows, 0, fPlanes, PixelType::kUint8, PlanarConfiguration::kInterleaved, fMemory->Buffer());
    fImage.emplace(fPixels);
    return *fImage;
  }

 private:
  dng_rect fBounds;
  uint32_t fPlanes;
  std::unique_ptr<dng_memory_block> fMemory;
  int32_t fRows;
  dng_pixel_buffer fPixels;
  std::optional<zv_buffer_image> fImage;
};

/// Puts each tile into the stripe that holds its rows: the stripes that are rendered at once share one pipe.
class zv_striped_render::Sink final : public zv_pipe_stage, public zv_curve_sink {
 public:
  // One slot for the stripe being read and one for each ahead of it, so that stripes in a row
  // never share a slot.
  static constexpr size_t kStripes = kRenderedAhead + 1;

  Sink()
      : zv_pipe_stage({.fSupports16 = Samples16::kEither, .fSupports32 = true, .fRangeMode = RangeMode::kPreserving}) {}

  void SetLayout(int32_t top, int32_t stripeRows) {
    fTop = top;
    fStripeRows = stripeRows;
  }

  /// Before the stripe is rendered; the other stripes may be rendered meanwhile.
  void SetImage(dng_image& image) { PutFor(image.Bounds()).SetImage(image); }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    PutFor(area).Process16InPlace(worker, buffer, area);
  }
  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    PutFor(area).Process32InPlace(worker, buffer, area);
  }

  // The output curve then meets the dither in one pass over the tile.
  bool TakeCurve(std::shared_ptr<const std::vector<uint16_t>> levels) override {
    // Any slot may receive any part of the picture, so they all need the same curve.
    for (zv_stage_put_image& put : fPuts) put.SetCurve(levels);
    return true;
  }

 private:
  zv_stage_put_image& PutFor(const dng_rect& area) {
    // The top row alone decides, so a tile must lie within one stripe; it does, since each run
    // covers the rows of just one. With stripes of 256 rows from row 0, row 600 belongs to stripe
    // 2 and goes to slot 2 % kStripes.
    return fPuts[static_cast<uint32_t>((area.t - fTop) / fStripeRows) % kStripes];
  }

  std::array<zv_stage_put_image, kStripes> fPuts;
  int32_t fTop = 0;
  int32_t fStripeRows = 1;
};

zv_striped_render::zv_striped_render(zv_host& host, const zv_negative& negative, zv_params params, dng_point bounds)
    : fHost(host), fSink(std::make_unique<Sink>()) {
  const dng_orientation upright;
  const dng_point size = PrepareForSaving(host, negative, params, upright, bounds);
  fBounds = dng_rect(size);
  Require(fBounds.NotEmpty(), "Empty render size");
  fRender = std::make_unique<zv_render>(negative, *fSink);
  fRender->BuildWholeRenderPipe(host, params, size, fBounds, 0, BufferType::k16, /*overlappingRuns=*/true);
  // A row of tiles gives each thread a few, and the stripe rendered with it keeps them busy as it ends.
  fStripeRows = std::min(std::max(fRender->MaxTileSize().v, 1), fBounds.Size().v);
  // Must come before the first SetImage or run, as both find their slot by this layout.
  fSink->SetLayout(fBounds.t, fStripeRows);
  fPlanes = RenderedPlanes(negative, params);
}

zv_striped_render::~zv_striped_render() = default;

uint32_t zv_striped_render::Planes() const { return fPlanes; }

// Allocates only while none is free, so no more than kStripes exist at once. A reused stripe still
// holds old rows until it is moved and rendered.
std::unique_ptr<zv_striped_render::Stripe> zv_striped_render::FreeStripe() {
  if (fFree.empty()) return std::make_unique<Stripe>(fBounds, fPlanes, fStripeRows, fHost.Allocator());
  std::unique_ptr<Stripe> stripe = std::move(fFree.back());
  fFree.pop_back();
  return stripe;
}

void zv_striped_render::Render(const Stripe& stripe) { fRender->Run(fHost, stripe.Rows()); }

void zv_striped_render::MoveToStripeAt(int32_t top) {
  if (fRead) fFree.push_back(std::move(fRead));
  if (!fAhead.empty() && fAhead.front().fStripe->Rows().t == top) {
    Ahead& next = fAhead.front();
    try {
      next.fJob->Wait();
    } catch (...) {
      // The stripes after the failed one go too, and fRead is already empty, so a later call
      // starts afresh at the rows it wants.
      fAhead.clear();
      throw;
    }
    fRead = std::move(next.fStripe);
    fAhead.pop_front();
  } else {
    // Read out of order: what was rendered ahead is of no use.
    for (Ahead& ahead : fAhead) ahead.fJob.reset();
    // Only after the loop above has dropped every job: a freed stripe may be moved to other rows
    // at once, and no job may still be writing into it.
    for (Ahead& ahead : fAhead) fFree.push_back(std::move(ahead.fStripe));
    fAhead.clear();
    fRead = FreeStripe();
    fSink->SetImage(fRead->MoveTo(top));
    Render(*fRead);
  }
  RenderAhead();
}

void zv_striped_render::RenderAhead() {
  // The encoder works on the rows of this stripe while the next ones are rendered: each alone leaves threads idle.
  while (fAhead.size() < kRenderedAhead) {
    // Counts from the top of the last stripe by the full height, so it stays on the stripe grid,
    // and a shorter last stripe leads past the end.
    const int32_t top = (fAhead.empty() ? fRead->Rows() : fAhead.back().fStripe->Rows()).t + fStripeRows;
    if (top >= fBounds.b) return;
    // The job below holds this reference, so fAhead must leave its elements in place while others
    // are added behind or taken from the front.
    Ahead& ahead = fAhead.emplace_back(FreeStripe());
    // Before the job starts, since its tiles go wherever the slot points. The stripe that had this
    // slot before is no longer being rendered.
    fSink->SetImage(ahead.fStripe->MoveTo(top));
    ahead.fJob.emplace([this, &ahead] { Render(*ahead.fStripe); });
  }
}

void zv_striped_render::GetRows(dng_pixel_buffer& rows) {
  Require(fBounds.Contains(rows.Area()), "Rows outside the picture");
  for (int32_t top = rows.Area().t; top < rows.Area().b;) {
    if (!fRead || top < fRead->Rows().t || top >= fRead->Rows().b) {
      // Rounds down to the start of a stripe: with stripes of 256 from row 0, row 700 gives 700 -
      // 188 = 512.
      MoveToStripeAt(top - (top - fBounds.t) % fStripeRows);
      continue;
    }
    const Stripe& stripe = *fRead;
    // Rows 200 to 600 are copied in three parts with such stripes: up to 256, up to 512 and up to
    // 600.
    const dng_rect part = rows.Area() & dng_rect(top, fBounds.l, stripe.Rows().b, fBounds.r);
    ParallelForRows(fHost, part, [&](const dng_rect& piece, uint32_t) {
      dng_pixel_buffer view = rows.View(piece);
      stripe.Image().Get(view);
    });
    top = part.b;
  }
}

// Spares the copy when the rows lie in one stripe and the caller wants its very form. Otherwise
// GetRows fills the caller's own memory, so the buffer passed in must have some.
void zv_striped_render::LendRows(dng_pixel_buffer& rows) {
  Require(fBounds.Contains(rows.Area()), "Rows outside the picture");
  const int32_t top = rows.Area().t;
  if (!fRead || top < fRead->Rows().t || top >= fRead->Rows().b) MoveToStripeAt(top - (top - fBounds.t) % fStripeRows);
  const bool sameForm = rows.fPixelType == PixelType::kUint8 && rows.Planes() == fPlanes;
  if (!sameForm || !fRead->Rows().Contains(rows.Area())) return GetRows(rows);
  // From here the buffer points into the stripe, whose memory is used again once a later call
  // moves on to another stripe; the rows must be used before that.
  rows = fRead->View(rows.Area());
}

void PrepareForDisplay(zv_host& host, const zv_negative& negative, zv_params& params, RenderKind kind) {
  params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kSRGB);
  params.fOutputDepth = 8;
  params.fView.SetRenderKind(kind);
  negative.PrepareForRender(host, params);
}

std::unique_ptr<dng_image> RenderImageAtSize(zv_host& host, const zv_negative& negative, zv_params params,
                                             dng_orientation orientation, dng_point bounds) {
  const dng_point size = PrepareForSaving(host, negative, params, orientation, bounds);
  return Turned(RenderToImage(host, negative, params, size), orientation);
}

std::unique_ptr<dng_image> RenderThumbnailImage(zv_host& host, const zv_negative& negative, zv_params params,
                                                dng_orientation orientation, int32_t side) {
  Require(side > 0, "A thumbnail needs a size");
  // An invalid crop is reset first, as the square is fitted to the crop that stands here.
  if (!params.fCrop.IsValid()) params.fCrop.Reset();
  SetAspectRatio(params.fCrop, 1, negative.DefaultCropAspectRatio());
  // Masks that were made for the view are good enough here, and remaking them would slow the view down.
  params.fView.fKeepCachedEntries = side <= kLargestSmallPreview;
  PrepareForDisplay(host, negative, params, RenderKind::kCoarse);
  TakeUserOrientation(negative, params, orientation);

  const dng_point whole = negative.OriginalFinalSize();
  // How many times longer the whole picture is than the square cut from it. For a square of 2000
  // in a picture of 6000 by 4000 it is 3, so a side of 200 asks for a level by 600 pixels, of
  // which the square gets its 200.
  const double enlargement = double(std::max(whole.v, whole.h)) / negative.ComputeScaledSize(params.fCrop, 1).h;
  const uint32_t level = negative.LevelCountAtLeast(CeilTo<uint32_t>(side * enlargement));
  return Turned(RenderToImage(host, negative, params, {side, side}, level), orientation);
}
