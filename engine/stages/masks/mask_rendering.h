#pragma once

// Turns masks into coverage from 0 to 1. Every plane starts at the top-left pixel of `area`, which is on the grid of
// the render info; temporary planes come from the worker's scratch. Polygons, ellipses and clips draw nothing here.

#include <optional>

#include "foundation/geometry/ellipse.h"
#include "settings/masks/mask.h"
#include "stages/masks/compute_context.h"

class zv_pipe_worker;

/// Writes all of `dst`: the masks, each painting toward its value, narrowed by the range mask. False when nothing was
/// drawn, which leaves zeros.
bool RenderCorrectionMask(zv_pipe_worker& worker, const zv_mask_compute_context& context, const zv_mask_list& masks,
                          const zv_range_mask& range, const dng_rect& area, PlaneView<float> dst);

/// The same for the coverage of one mask, whatever its value.
bool RenderMask(zv_pipe_worker& worker, const zv_mask_compute_context& context, const zv_mask& mask,
                const dng_rect& area, PlaneView<float> dst);

/// Adds the dabs from `firstDab` on to a plane that holds those before it. Returns whether one of them painted.
bool RenderPaintDabRange(zv_pipe_worker& worker, const zv_mask_compute_context& context, const zv_mask_paint& stroke,
                         size_t firstDab, const dng_rect& area, PlaneView<float> dst);

/// The coverage of a mask, and the result of a list of them, where it is known to be the same all over the area.
std::optional<float> ConstantMaskValue(const zv_local_correction_render_info& info, const zv_mask& mask,
                                       const dng_rect& area);
std::optional<float> ConstantMaskListValue(const zv_local_correction_render_info& info, const zv_mask_list& masks,
                                           const dng_rect& area);

/// The pixels that the dabs from `firstDab` on can change.
dng_rect DabRangeBounds(const zv_local_correction_render_info& info, const zv_mask_paint& stroke, size_t firstDab = 0);

/// The part of the render that the brush strokes among the masks reach.
dng_rect PaintedBounds(const zv_local_correction_render_info& info, const zv_mask_list& masks);

/// The ellipse through the corners of the mask's rectangle, on which its falloff ends.
zv_ellipse MakeRenderEllipse(const zv_local_correction_render_info& info, const zv_mask_circular_gradient& mask);

void FillMask(PlaneView<float> plane, const dng_rect& area, float value);
