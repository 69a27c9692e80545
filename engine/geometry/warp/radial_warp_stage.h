#pragma once

#include <cstdint>

#include "foundation/core/rect.h"

class dng_host;
class dng_negative;
class dng_warp_params_rectilinear;
class zv_pipe;

/// Resamples the image within `bounds` through a purely radial rectilinear warp: each destination pixel takes the
/// source at the same direction from the optical centre, at its distance times the plane's ratio for that radius.
/// Builds the ratio tables with the host's allocator before it joins the pipe.
///
/// Raises kErrorProgram for no planes or more than four, for parameters that do not suit the negative or have a
/// tangential term, and for a height that overflows; kErrorNotImplemented for a radius curve that is negative or falls
/// over [0, 1]; kErrorBadFormat for a ratio at or below 0.001 there, or for coefficients that are not finite.
void AppendStage_RadialWarp(zv_pipe& pipe, dng_host& host, const dng_rect& bounds, uint32_t planes,
                            const dng_negative& negative, const dng_warp_params_rectilinear& params);
