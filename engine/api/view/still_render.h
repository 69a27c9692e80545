#pragma once

#include <array>
#include <memory>
#include <optional>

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
/// the one below it, which is rendered meanwhile on another thread.
class zv_striped_render {
 public:
  zv_striped_render(zv_host& host, const zv_negative& negative, zv_params params, dng_point bounds);
  ~zv_striped_render();

  const dng_rect& Bounds() const { return fBounds; }
  uint32_t Planes() const;

  /// Rows below those asked for before.
  void GetRows(dng_pixel_buffer& rows);

 private:
  class Stripe;

  void MoveToStripeAt(int32_t top);
  void Render(Stripe& stripe, int32_t top);

  zv_host& fHost;
  dng_rect fBounds;
  int32_t fStripeRows = 0;
  uint32_t fPlanes = 0;
  /// The stripe that is read, and the one that is rendered meanwhile.
  std::array<std::unique_ptr<Stripe>, 2> fStripes;
  std::unique_ptr<zv_pipe_stage> fSink;
  std::unique_ptr<zv_render> fRender;
  /// Fills the second stripe from the row `fNextTop` on. Last, so that it ends before what it uses is gone.
  std::optional<zv_early_job> fNext;
  int32_t fNextTop = 0;
};

/// The largest square in the middle of the crop, quickly.
std::unique_ptr<dng_image> RenderThumbnailImage(zv_host& host, const zv_negative& negative, zv_params params,
                                                dng_orientation orientation, int32_t side);
