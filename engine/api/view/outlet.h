#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "velmora/listeners.h"

namespace plinth {
class TCQueue;
}

/// Where the editor's background work runs and its pictures leave. For any number of threads.
class KvoOutlet {
 public:
  using Listener = Velmora::FQManagerUtils::IImageViewCallBackInterface;

  void SetListener(std::shared_ptr<Listener> listener);

  /// Calls the listener, if there is one, unless `silenced` is set. Returns false if it was.
  bool Deliver(const std::atomic<bool>& silenced, const std::function<void(Listener&)>& call);
  /// Sets the flag; when this returns, no delivery under it is running or will start.
  void Silence(std::atomic<bool>& silenced);

  void Start(plinth::TCQueue& queue, std::function<void()> work, std::string_view name, std::string_view origin);
  /// Returns when all work that was started has ended and let go of what it held.
  void WaitUntilIdle();

 private:
  void NoteEnded();

  std::mutex fListenerMutex;
  std::shared_ptr<Listener> fListener;

  std::mutex fWorkMutex;
  std::condition_variable fIdle;
  uint32_t fWorkCount = 0;
};
