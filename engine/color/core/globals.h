#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "color/core/options.h"
#include "color/core/scratch.h"

class HuxEngineTransform;
class HuxPooled;
class HuxProfile;

/// Calls `task` with 0 to count - 1, on any threads, and returns when all calls have. The task raises nothing.
using HuxTaskRunner = std::function<void(uint32_t count, const std::function<void(uint32_t)>& task)>;

struct HuxConfig {
  /// For profiles and large tables.
  dng_memory_allocator* fAllocator = &DefaultAllocator();
  HuxScratchCallbacks fScratch = {};
  /// The engine's worker threads when left empty.
  HuxTaskRunner fRunTasks = {};
};

/// Finds shared objects again without keeping them alive.
template <class T>
class HuxRegistry {
 public:
  void Add(const std::shared_ptr<T>& object) {
    std::erase_if(fObjects, [](const auto& entry) { return entry.expired(); });
    fObjects.push_back(object);
  }

  void Remove(const T& object) {
    std::erase_if(fObjects, [&](const auto& entry) { return entry.lock().get() == &object; });
  }

  /// Oldest first.
  std::vector<std::shared_ptr<T>> Live() const {
    std::vector<std::shared_ptr<T>> live;
    for (const auto& entry : fObjects) {
      if (auto object = entry.lock()) live.push_back(std::move(object));
    }
    return live;
  }

 private:
  std::vector<std::weak_ptr<T>> fObjects;
};

/// One colour engine. It must outlive the profiles and transforms made with it.
///
/// Everything in the colour engine runs under its lock, which the entry points take, except the conversion of pixels.
class HuxGlobals : dng_uncopyable {
 public:
  /// Conversions of fewer pixels stay on the caller's thread.
  static constexpr uint64_t kThreadingThreshold = 1024;

  explicit HuxGlobals(HuxConfig config = {}, HuxOptionList options = {});

  [[nodiscard]] std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock(fMutex); }

  const HuxConfig& Config() const { return fConfig; }
  const HuxOptions& Options() const { return fOptions; }

  /// Raises "uOpt" for an unknown tag and "parm" for a refused value.
  void SetOption(HuxOption option);

  /// The options with a call's own laid over them; unknown tags are skipped.
  HuxOptions OptionsWith(HuxOptionList list);

  /// The most threads that a conversion may use; fixed at creation.
  uint32_t WorkerLimit() const { return fWorkerLimit; }

  /// Where the noise of conversions on the caller's thread stands: each goes on from where the one before ended.
  /// None of these needs the lock.
  uint32_t DitherState() const { return fDitherState; }
  void KeepDitherState(uint32_t state) { fDitherState = state; }
  void ResetDitherState() { fDitherState = kFirstDitherState; }

  HuxRegistry<HuxProfile> fProfiles;
  HuxRegistry<HuxEngineTransform> fEngineTransforms;
  /// The unused objects that still hold data which they could give up.
  HuxRegistry<HuxPooled> fIdleObjects;

  /// Gamut checks answer only "in" or "out", except on a thread that samples one to build another.
  static inline thread_local bool fTwoLevelGamut = true;

 private:
  bool Apply(HuxOptions& options, HuxOption option);

  HuxConfig fConfig;
  HuxOptions fOptions;
  uint32_t fWorkerLimit = 1;
  static constexpr uint32_t kFirstDitherState = 1;
  std::atomic<uint32_t> fDitherState = kFirstDitherState;
  std::recursive_mutex fMutex;
};
