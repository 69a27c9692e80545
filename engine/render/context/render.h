#pragma once

// The ways to ask for pixels, so that every stage can make small renders of its own. The pipe itself is built by
// develop/, through the table of render_builders.h. The settings should have been through zv_negative::AdjustParams.
// Nothing here applies the orientation.

#include <cstdint>
#include <memory>

#include "foundation/core/rect.h"
#include "foundation/math/matrix.h"
#include "render/pipe/buffer.h"

class dng_image;
class zv_host;
class zv_negative;
class zv_pipe;
class zv_pipe_stage;
struct zv_crop_params;
struct zv_params;

struct zv_render_request {
  /// The size at which output sharpening is applied, and the one that is delivered. Neither may be empty.
  dng_point fOutputSize = {};
  dng_point fFinalSize = {};
  /// The part of the final size that will be run.
  dng_rect fArea = {};
  /// The largest level to read; the render moves on to smaller ones while they have plenty of pixels.
  uint32_t fLevel = 0;
  /// From the unit square of the whole picture to that of the output, on (v, h, 1).
  dng_matrix fTransform = dng_matrix::Identity(3);
  BufferType fBufferType = BufferType::k16;
  bool fSingleThreaded = false;
  /// How many pixels of an ordinary pipe each of its pixels weighs: a small render that another waits for shares its
  /// pixels among that many times more threads.
  uint32_t fCostPerPixel = 1;
  /// Runs over different parts may overlap in time, as the stripes of a save do.
  bool fOverlappingRuns = false;
  /// The transform is the crop's, so that the output is the crop; otherwise the output shows the crop within the
  /// picture.
  bool fCropApplied = false;
};

/// The request's transform for a crop; the identity for one that is not valid.
dng_matrix CropRenderTransform(const zv_negative& negative, const zv_crop_params& crop);

/// For runs within `area` of the settings' crop, scaled to `size`.
zv_render_request WholeRenderRequest(const zv_negative& negative, const zv_params& params, dng_point size,
                                     const dng_rect& area, uint32_t level = 0, BufferType bufferType = BufferType::k16);

/// The pipe from a negative to a sink, both of which must outlive it.
class zv_render {
 public:
  zv_render(const zv_negative& negative, zv_pipe_stage& sink);
  ~zv_render();

  /// The settings are not used after the call. A failure leaves the render without a pipe.
  void BuildRenderPipe(zv_host& host, const zv_params& params, const zv_render_request& request);
  /// For runs within `area` of the settings' crop, scaled to `size`, as RenderToStage makes them: `WholeRenderRequest`.
  void BuildWholeRenderPipe(zv_host& host, const zv_params& params, dng_point size, const dng_rect& area,
                            uint32_t level = 0, BufferType bufferType = BufferType::k16, bool overlappingRuns = false);

  /// Any number of times, over parts of the request's area.
  void Run(zv_host& host, const dng_rect& area);

  /// The largest tile that the pipe carries through its stages.
  dng_point MaxTileSize() const;

 private:
  const zv_negative& fNegative;
  zv_pipe_stage& fSink;
  std::unique_ptr<zv_pipe> fPipe;
};

/// The planes that a render delivers: those of its colour space, and the alpha if the view asks for it.
uint32_t RenderedPlanes(const zv_negative& negative, const zv_params& params);

/// Renders `area` of the settings' crop, scaled to `size`.
void RenderToStage(zv_host& host, zv_pipe_stage& sink, const zv_negative& negative, const zv_params& params,
                   dng_point size, const dng_rect& area, uint32_t level = 0, BufferType bufferType = BufferType::k16);

/// All of the crop, dithered to the output depth of the settings.
std::unique_ptr<dng_image> RenderToImage(zv_host& host, const zv_negative& negative, const zv_params& params,
                                         dng_point size, uint32_t level = 0, BufferType bufferType = BufferType::k16);

/// A small picture, from the smallest level that has `oversample` times its pixels along a side.
std::unique_ptr<dng_image> RenderScaledImage(zv_host& host, const zv_negative& negative, const zv_params& params,
                                             uint32_t longSide, double oversample = 1, bool finalQuality = false);
