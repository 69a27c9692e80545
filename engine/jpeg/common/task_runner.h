#pragma once

#include <cstdint>
#include <functional>

#include "jpeg/common/memory.h"

namespace ZQJPEG::Impl {

inline constexpr char kLabelTransformSlice[] = "JpegEncDCTFast";
inline constexpr char kLabelRestartSegment[] = "JpegEnc";
inline constexpr char kLabelHuffmanSegment[] = "JpegDecHuff";
inline constexpr char kLabelInverseTransform[] = "JpegDecIDCT";

uint32_t GetProcessorCount();

/// The number of tasks for a caller's thread count: at least 1, and few enough for a band's height to fit 16 bits.
uint32_t TaskCountFor(uint32_t threadCount);

/// One group of work items on the caller's scheduler.
class TaskRunner {
 public:
  /// Raises eZQJPEGErrorInvalidTaskScheduler if the scheduler lacks a function that is needed.
  explicit TaskRunner(const ZQJPEGTaskScheduler& scheduler);
  ~TaskRunner();
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  using Work = std::function<void(uint32_t index)>;

  /// Runs work(0) to work(count - 1) as tasks, and `meanwhile` on this thread. Returns or raises only once every
  /// task has ended; a task's failure is raised here.
  void Run(const char* label, uint32_t count, const Work& work, const std::function<void()>& meanwhile = {});

 private:
  ZQJPEGTaskScheduler fScheduler;
  void* fGroup;
};

}  // namespace ZQJPEG::Impl
