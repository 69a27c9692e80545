#pragma once

struct zv_render_pipe_context;

/// Gives purple and green fringes the colour of their surroundings. Returns whether the picture has given way to a
/// display of what one of the sliders selects.
bool AppendStage_Defringe(const zv_render_pipe_context& context);
