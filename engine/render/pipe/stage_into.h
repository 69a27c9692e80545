#pragma once

#include "render/pipe/stage.h"

/// What an in-place float stage that works pixel by pixel offers a stage that runs it beside the pipe: its output in
/// another buffer, so that its input, which the pipe still needs, is neither changed nor first copied.
class zv_stage_into {
 public:
  /// Into `dst` over `area`, what `Process32InPlace` makes of `src` there.
  virtual void Process32Into(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst,
                             const dng_rect& area) = 0;

 protected:
  ~zv_stage_into() = default;
};
