/*
 * Finds how much stack a worker has left from the distance between the current frame and the
 * lowest address of its stack, and raises an error when that is less than a conversion needs.
 */
#include "color/core/stack_space.h"

#include <pthread.h>

#include "color/core/result.h"

namespace {

uintptr_t CurrentFrame() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

}  // namespace

HuxWorkerStack::HuxWorkerStack() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* lowest = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attributes, &lowest, &size) == 0) fEnd = reinterpret_cast<uintptr_t>(lowest);
  pthread_attr_destroy(&attributes);
}

size_t HuxWorkerStack::Left() const {
  // A stack that the system would not describe counts as one without end.
  const uintptr_t frame = CurrentFrame();
  // A frame at or below the end gives 0, as the unsigned difference would wrap to a huge value.
  return fEnd == 0 ? SIZE_MAX : frame > fEnd ? frame - fEnd : 0;
}

void CheckStackSpace(const HuxWorkerStack* stack, size_t need) {
  if (stack) HuxRequire(stack->Left() >= need, HuxResult::kStackFull);
}
