/*
 * Keeps the process-wide pipe options under one mutex and hands out copies, so no reader sees them
 * half written.
 */
#include "render/pipe/options.h"

#include <mutex>

namespace {

std::mutex gOptionsMutex;
zv_pipe_options gOptions;

}  // namespace

zv_pipe_options PipeOptions() {
  const std::lock_guard lock(gOptionsMutex);
  return gOptions;
}

void SetPipeOptions(const zv_pipe_options& options) {
  const std::lock_guard lock(gOptionsMutex);
  gOptions = options;
}
