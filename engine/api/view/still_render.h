#pragma once

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/core/orientation.h"
#include "foundation/core/point.h"
#include "foundation/core/rect.h"
#include "foundation/threads/early_job.h"
#include "settings/output/view_options.h"

class dng_image;
class dng_pixel_buffer;
class zv_host;
class zv_negative;
class zv_pipe_stage;
class zv_render;
struct zv_params;

/// Makes the settings those of an 8-bit sRGB render of that kind, with all their automatic values worked out.
void PrepareForDisplay(zv_host& host, const zv_negative& negative, zv_params& params, RenderKind kind);

/// The finished picture in the given total orientation, reduced to fit within `bounds`; a side of 0 does not limit.
std::unique_ptr<dng_image> RenderImageAtSize(zv_host& host, const zv_negative& negative, zv_params params,
                                             dng_orientation orientation, dng_point bounds);

/// The picture that RenderImageAtSize makes of an upright picture, rendered a stripe of rows at a time for a reader
/// that goes down it once, such as the JPEG encoder: only the stripe that holds the rows being read takes memory, and
/// the few below it, which the threads of the pool render meanwhile.
class zv_striped_render {
 public:
  zv_striped_render(zv_host& host, const zv_negative& negative, zv_params params, dng_point bounds);
  ~zv_striped_render();

  const dng_rect& Bounds() const { return fBounds; }
  uint32_t Planes() const;

  /// Rows below those asked for before.
  void GetRows(dng_pixel_buffer& rows);
  /// The same, but where the rows lie within one stripe, `rows` becomes a view of the stripe's own memory, which holds
  /// them until the next call, in place of a copy.
  void LendRows(dng_pixel_buffer& rows);

 private:
  class Stripe;
  class Sink;
  /// Two stripes are rendered at once, so that the threads that end one go on with the next instead of waiting for
  /// its slowest tile.
  static constexpr size_t kRenderedAhead = 2;

  /// A stripe that the pool renders ahead of the reader.
  struct Ahead {
    std::unique_ptr<Stripe> fStripe;
    std::optional<zv_early_job> fJob;
  };

  void MoveToStripeAt(int32_t top);
  void RenderAhead();
  void Render(const Stripe& stripe);
  std::unique_ptr<Stripe> FreeStripe();

  zv_host& fHost;
  dng_rect fBounds;
  int32_t fStripeRows = 0;
  uint32_t fPlanes = 0;
  std::unique_ptr<Sink> fSink;
  std::unique_ptr<zv_render> fRender;
  /// The stripe that is read, and those that wait to be rendered into.
  std::unique_ptr<Stripe> fRead;
  std::vector<std::unique_ptr<Stripe>> fFree;
  /// In the order of their rows. Last, so that they end before what they use is gone.
  std::deque<Ahead> fAhead;
};

/// The largest square in the middle of the crop, quickly.
std::unique_ptr<dng_image> RenderThumbnailImage(zv_host& host, const zv_negative& negative, zv_params params,
                                                dng_orientation orientation, int32_t side);
