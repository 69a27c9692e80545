#pragma once

#include "stages/detail/area_filters.h"
#include "stages/detail/tile_plane.h"

/// Confines capture sharpening to edges, the more strictly the higher the masking slider stands.
class zv_edge_mask {
 public:
  /// What the luminance plane holds.
  enum class Encoding { kLinear, kGamma };

  /// `masking` is 0..1; `width` is that of the two blurs together, in pixels.
  zv_edge_mask(double masking, double width, Encoding encoding);

  /// The share of the sharpening that flat parts still get. It falls from 1 to 0 over the slider's first tenth.
  float Floor() const { return fFloor; }
  /// What `Render` reads on every side.
  int32_t Margin() const { return fBlurBefore.Radius() + 1 + fBlurAfter.Radius(); }

  /// White on edges, in the worker's scratch.
  zv_tile_plane<int16_t> Render(zv_pipe_worker& worker, const zv_tile_plane<int16_t>& luminance,
                                const dng_rect& area) const;

 private:
  Encoding fEncoding;
  zv_gaussian_kernel fBlurBefore;
  zv_gaussian_kernel fBlurAfter;
  float fGain;
  float fFloor;
};

/// A blurred plane, and its darkest and brightest sample among each 3 x 3, in the worker's scratch.
struct zv_blur_envelope {
  /// Reads one pixel further than the kernel.
  zv_blur_envelope(zv_pipe_worker& worker, const zv_tile_plane<int16_t>& src, const dng_rect& area,
                   const zv_gaussian_kernel& kernel);

  zv_tile_plane<int16_t> fBlurred;
  zv_tile_plane<int16_t> fLower;
  zv_tile_plane<int16_t> fUpper;
};
