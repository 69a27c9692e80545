#pragma once

struct zv_render_pipe_context;

/// Computes the spots that are not yet in the cache, and pastes them all into the level's unwarped camera colours.
/// Appends nothing when there are none.
void AppendRetouchStages(const zv_render_pipe_context& context);
