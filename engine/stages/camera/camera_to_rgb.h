#pragma once

// From the camera's three or four colours to linear ProPhoto RGB: white balance, clipped highlights, the profile's
// matrix and the calibration sliders. Each of these also splits the exposure.

#include "foundation/core/fingerprint.h"
#include "foundation/math/matrix.h"

class zv_host;
class zv_negative;
class zv_pipe;
struct zv_adjust_params;
struct zv_exposure_params;
struct zv_params;
struct zv_render_pipe_context;

/// White stays at 1, unless the split of an older process asks for headroom.
void AppendStage_CameraToRGB(zv_host& host, zv_pipe& pipe, const zv_negative& negative, const zv_adjust_params& adjust,
                             zv_exposure_params& exposure);

/// The form of the 2012 process, with local temperature and tint. It keeps the headroom, so white
/// comes out at 2 to the minus `fExtraExposure`.
void AppendStage_CameraToRGB_local(const zv_render_pipe_context& context, zv_exposure_params& exposure);

/// The profile's matrix alone: without calibration, and for colours that have not been balanced.
dng_matrix CameraToProPhotoMatrix(zv_host& host, const zv_negative& negative, const zv_adjust_params& adjust);

/// Of all that goes into the conversion from the camera's colours, the local moiré reduction included: the key of
/// what caches keep of it.
dng_fingerprint ConversionDigest(const zv_params& params);
