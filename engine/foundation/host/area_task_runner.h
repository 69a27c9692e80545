#pragma once

#include <cstdint>

class dng_abort_sniffer;
class dng_area_task;
class dng_area_task_progress;
class dng_memory_allocator;
class zv_message_queue;
struct dng_rect;

/// The logical processors times the configured factor, within the limits below.
uint32_t EngineThreadCount();
/// At first 1 and kMaxThreads.
void SetEngineThreadLimits(uint32_t minimum, uint32_t maximum);

struct zv_area_task_options {
  uint32_t threads = EngineThreadCount();
  dng_abort_sniffer* sniffer = nullptr;  ///< Polled by the calling thread only.
  zv_message_queue* queue = nullptr;     ///< Served by the calling thread, which must own it, while it waits.
  dng_area_task_progress* progress = nullptr;
};

/// Runs the task on several threads, the caller's among them. Each has a vertical strip of the area, and takes tiles
/// from the far end of the others' strips when it has finished its own. Raises the first failure of any of them.
void MPPerformAreaTask(dng_area_task& task, const dng_rect& area, dng_memory_allocator& allocator,
                       const zv_area_task_options& options);
