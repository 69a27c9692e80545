#pragma once

#include <span>

#include "foundation/core/rect.h"
#include "foundation/image/plane_view.h"
#include "settings/masks/local_corrections.h"

class zv_pipe_worker;
struct zv_mask_compute_context;

/// The corrections that act on one value, as `zv_local_corrections::ActingCorrections` gives them.
using zv_acting_corrections = std::span<const zv_local_correction* const>;

/// Writes all of `dst` with what the corrections together make of the value. False when none reaches the area, which
/// leaves zeros.
bool RenderValueMaskDirect(zv_pipe_worker& worker, const zv_mask_compute_context& context,
                           zv_acting_corrections corrections, LocalValue slot, const dng_rect& area,
                           PlaneView<float> dst);

/// `CombineLocalValue` for planes.
void CombineLocalPlane(LocalValue slot, PlaneView<float> total, float effectiveValue, PlaneView<const float> mask,
                       AreaSize size);
