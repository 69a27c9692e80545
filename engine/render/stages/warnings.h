#pragma once

// Stages that show where a picture clips.

#include <cstdint>

#include "foundation/math/matrix.h"

class zv_pipe;

/// What the planes of the picture mean, as far as that matters to a warning.
enum class WarningColorModel { kGrayOrRGB, kLab, kCMYK };

/// Levels and colours lie in 0..1.
struct zv_clip_warning {
  bool fShowShadows = false;
  bool fShowHighlights = false;
  double fShadowLevel = 0.0;     ///< A pixel is a shadow with all planes at or below this.
  double fHighlightLevel = 1.0;  ///< It is a highlight with any plane above this.
  dng_vector_3 fShadowColor = {};
  dng_vector_3 fHighlightColor = {};
};

/// Paints the clipped pixels of three planes. Of Lab only the lightness is judged.
void AppendStage_ClipWarning(zv_pipe& pipe, const zv_clip_warning& warning, WarningColorModel model);

/// Samples above the level become 1 and the others 0, or 0.5 in CMYK. Lab becomes black and white.
void AppendStage_Threshold(zv_pipe& pipe, double level, uint32_t planes, WarningColorModel model);
