#pragma once

#include "color/rendering_intent.h"
#include "foundation/color/color_space.h"

class zv_output_color_space;
class zv_pipe;

struct zv_proof_options {
  RenderingIntent fIntent = RenderingIntent::kRelative;
  /// Shows the paper's white and the ink's black as they are.
  bool fAbsolute = false;
  /// Paints what the output space cannot hold in red.
  bool fCheckOutput = false;
  /// Paints in blue what this space, as a rule the monitor's, cannot hold of the output.
  const zv_output_color_space* fSecondSpace = nullptr;
};

/// A soft proof: takes the picture from the working space, an RGB one, into the output space and back.
void AppendOutputColorStage(zv_pipe& pipe, ColorSpaceCode working, const zv_output_color_space& output,
                            const zv_proof_options& options = {});
