#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

/// Runs functions one at a time, each on its caller's thread. A function may call Run again.
class zv_serializer {
 public:
  /// Returns what the function returns.
  template <typename Function>
  decltype(auto) Run(Function&& function) {
    const Turn turn(*this);
    return std::forward<Function>(function)();
  }

  bool IsRunningOnCurrentThread() const { return fRunningThread == std::this_thread::get_id(); }

 private:
  class Turn {
   public:
    explicit Turn(zv_serializer& serializer)
        : fSerializer(serializer),
          fLock(serializer.fMutex),
          fPrevious(serializer.fRunningThread.exchange(std::this_thread::get_id())) {}
    ~Turn() { fSerializer.fRunningThread = fPrevious; }

   private:
    zv_serializer& fSerializer;
    std::lock_guard<std::recursive_mutex> fLock;
    std::thread::id fPrevious;
  };

  std::recursive_mutex fMutex;
  std::atomic<std::thread::id> fRunningThread;
};
