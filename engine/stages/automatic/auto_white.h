#pragma once

#include <cstdint>

#include "foundation/color/chromaticity.h"

class zv_host;
class zv_negative;
struct dng_camera_profile_id;

/// Estimates the colour of the light from the mean of all pixels that are not clipped, and holds it within what is
/// plausible. Mode 0 measures the full image and any other a reduced one; mode 1 also trusts the bright, nearly neutral
/// pixels of a finished picture more than the rest. A picture without colour or usable pixels gets D50.
dng_xy_coord CalculateAutoWhite(zv_host& host, const zv_negative& negative, const dng_camera_profile_id& profile,
                                int32_t mode);

/// The same in the negative's own mode. The negative keeps the result.
dng_xy_coord GetAutoWhite(zv_host& host, const zv_negative& negative, const dng_camera_profile_id& profile);

/// A white that depends on the picture alone: measured at full size for a raw one, and otherwise D50.
dng_xy_coord GetDefaultAutoWhite(zv_host& host, const zv_negative& negative);
