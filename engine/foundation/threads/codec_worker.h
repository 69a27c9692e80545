#pragma once

#include <cstdint>
#include <memory>

/// How the JPEG codec and the colour engine, which own no threads, get their work done in parallel.
namespace ZQThreading {

struct WorkItem {
  uint32_t (*callback)(void* userData) = nullptr;  ///< Returns 0 for success.
  void* userData = nullptr;
  const char* name = "";
};

/// A group of work items. The first failure sticks, and the items that begin after it are skipped.
class Worker {
 public:
  virtual ~Worker() = default;

  /// Runs the item, now or later.
  virtual void Execute(const WorkItem& item) = 0;
  /// Returns when every item has ended.
  virtual void Wait() = 0;
  virtual void SetError(uint32_t code) = 0;
  virtual uint32_t GetError() const = 0;
};

/// Runs each item at once on the calling thread.
class InlineWorker final : public Worker {
 public:
  void Execute(const WorkItem& item) override;
  void Wait() override {}
  void SetError(uint32_t code) override { fError = code; }
  uint32_t GetError() const override { return fError; }

 private:
  uint32_t fError = 0;
};

enum class Mode { kThreaded = 2, kInline = 3 };

std::unique_ptr<Worker> CreateWorker(Mode mode);

/// The same as plain functions, for the codec's C interface. A wait's result holds the group's error in its upper
/// 32 bits, and in bit 0 whether the group was cancelled.
struct Callbacks {
  using Completion = void (*)(uint64_t result, void* userData);

  Worker* (*create)();
  void (*submit)(Worker* worker, const WorkItem& item);
  uint64_t (*wait)(Worker* worker);
  /// Waits on another thread, and calls the completion there. Does nothing for an inline worker.
  void (*submitWait)(Worker* worker, Completion completion, void* userData);
  /// Only marks the result; it stops no item. Returns 1 when it did so.
  uint32_t (*cancel)(Worker* worker);
  void (*destroy)(Worker* worker);
};

}  // namespace ZQThreading

ZQThreading::Callbacks GetThreadingCallbacks(ZQThreading::Mode mode);
