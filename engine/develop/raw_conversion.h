#pragma once

struct zv_render_pipe_context;
struct zv_source_pipe;

/// Appends everything between the source of a render and its sink. Of `source`, the area and the key are used.
void AppendRawConversionStages(const zv_render_pipe_context& context, const zv_source_pipe& source);
