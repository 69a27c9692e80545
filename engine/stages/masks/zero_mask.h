#pragma once

#include <algorithm>

#include "render/pipe/worker.h"

/// Stands in for a mask that no correction reaches, for kernels that take no null plane. Not to be written to.
inline PlaneView<float> ZeroMask(zv_pipe_worker& worker, const dng_rect& area) {
  const std::span<float> row = worker.Scratch<float>(area.W());
  std::ranges::fill(row, 0.0f);
  return {row.data(), 0};
}
