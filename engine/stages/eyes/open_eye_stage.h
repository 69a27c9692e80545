#pragma once

struct zv_render_pipe_context;

/// Hands the level's tiles, as encoded sRGB, to the callback of the settings, once for each eye that is switched on.
void AppendOpenEyeStages(const zv_render_pipe_context& context);
