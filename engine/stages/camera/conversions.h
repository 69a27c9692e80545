#pragma once

// Camera colours in RGB or grey without a whole render. All raise kErrorProgram for a monochrome negative.

#include "foundation/math/matrix.h"

class zv_host;
class zv_negative;
class zv_pipe;
struct zv_adjust_params;
struct zv_color_image_stats;

/// The two forms of the camera stage.
enum class CameraStage { kGlobal, kLocal };

/// To linear ProPhoto RGB, followed by the extra exposure that the stage has asked for. Four colours always take the
/// global stage.
void AppendStage_CameraToRIMM(zv_host& host, zv_pipe& pipe, const zv_negative& negative, const zv_adjust_params& adjust,
                              CameraStage stage);

/// To one linear plane, with the negative's default settings under a D50 white.
void AppendStage_CameraToGray(zv_host& host, zv_pipe& pipe, const zv_negative& negative);

dng_vector RawLinearToRIMM(zv_host& host, const zv_negative& negative, const zv_adjust_params& adjust,
                           const dng_vector& rawLinearColor, CameraStage stage);

struct zv_highlight_headroom {
  double fStops = 0;            ///< From the brightest channel up to white.
  double fLuminanceOffset = 0;  ///< From that channel to the luminance, in stops.
};

/// Of the colour whose channels are the brightest of the picture. This one also takes a monochrome negative.
zv_highlight_headroom RawColorHeadroom(zv_host& host, const zv_negative& negative, const zv_adjust_params& adjust,
                                       const zv_color_image_stats& stats);
