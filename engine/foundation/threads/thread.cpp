/*
 * Starts a named thread on Run and joins it on request.
 */
#include "foundation/threads/thread.h"

#include <pthread.h>

#include <system_error>

#include "foundation/core/errors.h"

void zv_thread::Start() {
  try {
    fThread = std::jthread([this] {
      SetCurrentThreadName(fName);
      Run();
    });
  } catch (const std::system_error&) {
    ThrowDngError(kErrorMemoryFull);
  }
}

void zv_thread::Join() {
  // Joining a thread that was never started would raise.
  if (IsStarted()) fThread.join();
}

void SetCurrentThreadName(std::string_view name) {
  constexpr size_t kLongestName = 15;
  // Linux refuses a longer name outright, hence the cut.
  if (!name.empty()) pthread_setname_np(pthread_self(), std::string(name.substr(0, kLongestName)).c_str());
}
