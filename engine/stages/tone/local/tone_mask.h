#pragma once

#include <memory>

#include "stages/statistics/image_stats.h"

class zv_host;
class zv_negative;
class zv_tile_tone_mask;
struct zv_level_geometry;
struct zv_params;
struct zv_render_pipe_context;

/// For each pixel, the stops by which it would move if the picture's range were squeezed flat and its detail kept:
/// positive in dark regions, negative in bright ones, and at most 4.
struct zv_tone_mask {
  std::shared_ptr<const dng_image> fImage;  ///< One float plane.
  /// Of the picture before and after that squeeze, with the same key.
  zv_image_stats fSourceStats;
  zv_image_stats fMaskStats;
  float fMin = 0;
  float fMax = 0;
};

/// The step, in stops, from which a difference counts as an edge and no longer as detail. `strength` is the setting.
double ToneMaskEdgeThreshold(const zv_image_stats& stats, int32_t strength, double floor);

/// Has the negative build the mask that these settings need, unless it keeps it already.
void PrepareToneMask(zv_host& host, const zv_negative& negative, const zv_params& params);

/// The mask on the grid of a render's stages.
zv_tone_mask GetWarpedToneMask(zv_host& host, const zv_negative& negative, const zv_params& params,
                               const zv_level_geometry& level);

/// The same without its image, for a render that computes that itself.
zv_tone_mask GetToneMaskFigures(zv_host& host, const zv_negative& negative, const zv_params& params);

/// A render that reads each pixel of the mask once, at a level finer than the mask's, would otherwise have the mask's
/// guide read the picture again through the very stages that its own pipe begins with. Where the pipe holds just
/// those so far, this appends the stage that enlarges the mask from the pipe's own samples, and returns it for the
/// tone map to read; else it returns null and appends nothing.
zv_tile_tone_mask* AppendStage_ToneMaskFromPipe(const zv_render_pipe_context& context);
