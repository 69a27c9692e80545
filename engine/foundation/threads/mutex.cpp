/*
 * Waits on a condition with a dng_mutex; a negative timeout waits without limit and yields true.
 */
#include "foundation/threads/mutex.h"

#include <chrono>

bool dng_condition::Wait(dng_mutex& mutex, double timeoutSeconds) {
  if (timeoutSeconds < 0) {
    fCondition.wait(mutex.fMutex);
    return true;
  }
  return fCondition.wait_for(mutex.fMutex, std::chrono::duration<double>(timeoutSeconds)) == std::cv_status::no_timeout;
}
