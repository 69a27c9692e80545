/*
 * Runs numbered work items on the caller's scheduler and brings their failures back to the calling
 * thread as exceptions. RunTask turns an exception into a code, which Run reads from the result of
 * wait.
 */
#include "jpeg/common/task_runner.h"

#include <algorithm>

#include "foundation/platform/machine.h"
#include "jpeg/common/error.h"

namespace ZQJPEG::Impl {
namespace {

constexpr uint32_t kMaxTasks = 256;

struct Task {
  const TaskRunner::Work* work;
  uint32_t index;
};

uint32_t RunTask(void* argument) {
  const Task& task = *static_cast<const Task*>(argument);
  return uint32_t(ResultOf([&] { (*task.work)(task.index); }));
}

}  // namespace

uint32_t GetProcessorCount() { return ProcessorCount(/*logical=*/true); }

uint32_t TaskCountFor(uint32_t threadCount) { return std::clamp(threadCount, 1u, kMaxTasks); }

TaskRunner::TaskRunner(const ZQJPEGTaskScheduler& scheduler) : fScheduler(scheduler) {
  Require(scheduler.createGroup && scheduler.submit && scheduler.wait && scheduler.destroyGroup,
          eZQJPEGErrorInvalidTaskScheduler);
  fGroup = scheduler.createGroup();
}

TaskRunner::~TaskRunner() { fScheduler.destroyGroup(fGroup); }

void TaskRunner::Run(const char* label, uint32_t count, const Work& work, const std::function<void()>& meanwhile) {
  // Sized once and never grown, because submitted items point into it until wait returns.
  Buffer<Task> tasks(count);
  // A failure in `meanwhile` is held back here, so that wait is still reached before `tasks` and
  // `work` go out of use.
  const ZQJPEGError ownResult = ResultOf([&] {
    for (uint32_t index = 0; index < count; ++index) {
      tasks[index] = {&work, index};
      const ZQJPEGWorkItem item = {&tasks[index], RunTask, label};
      fScheduler.submit(fGroup, &item);
    }
    if (meanwhile) meanwhile();
  });
  // The upper 32 bits carry the tasks' error code; it is raised ahead of this thread's own.
  const auto taskResult = ZQJPEGError(fScheduler.wait(fGroup) >> 32);
  Require(taskResult == eZQJPEGErrorNone, taskResult);
  Require(ownResult == eZQJPEGErrorNone, ownResult);
}

}  // namespace ZQJPEG::Impl
