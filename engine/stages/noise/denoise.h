#pragma once

#include <optional>

#include "foundation/core/fingerprint.h"
#include "foundation/core/rect.h"

struct zv_render_pipe_context;

/// The pixels that noise reduction gets: three planes of linear RGB.
struct zv_denoise_input {
  /// The gain that they have had since the negative.
  double fNoiseScale = 1;
  double fBlackLevel = 0;
  bool fOverRange = false;

  /// With a key, a render that uses caches keeps the result for the next. The stages so far must then be those of the
  /// source with that key and area, and the conversion to RGB that the context's settings ask for.
  std::optional<dng_fingerprint> fSourceKey = std::nullopt;
  dng_rect fArea = {};
  /// Identifies these pixels where the render keeps what the next render of a series will likely share, over `fArea`.
  /// The filter's input is then kept once it is asked for again, and a move of a noise slider filters it at once.
  std::optional<dng_fingerprint> fSceneKey = std::nullopt;
};

/// Reduces the noise of luminance and of colour, from the 2010 process on.
void AppendDenoiseStages(const zv_render_pipe_context& context, const zv_denoise_input& input);
