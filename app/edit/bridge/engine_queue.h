#pragma once

#include <QObject>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "edit/bridge/image_edit_service.h"
#include "platform/async.h"

namespace Kiravo {

/// Makes calls of the engine on a thread of its own, in the order in which the interface thread asked for them.
class EngineQueue : public QObject {
 public:
  using Job = std::function<void(IImageEditService&)>;

  explicit EngineQueue(IImageEditService& service);
  /// Finishes what is queued.
  ~EngineQueue() override;

  /// A job with a `subject` replaces the newest waiting job if that has the same one, so that a gesture which outruns
  /// the engine skips values and always ends on its last.
  void Post(Job job, std::optional<int> subject = {});

  /// Calls `then` on the interface thread with what `question` answered.
  template <class Question, class Then>
  void Ask(Question question, Then then) {
    Post([this, question = std::move(question), then = std::move(then)](IImageEditService& service) {
      QMetaObject::invokeMethod(this, [then, answer = question(service)] { then(answer); }, Qt::QueuedConnection);
    });
  }

  /// Yields what `work` returns, which must be a value. For the long calls: loads, saves, searches.
  template <class Work, class Result = std::invoke_result_t<Work&, IImageEditService&>>
  Task<Result> Run(const Work& work) {
    const Completion<Result> done;
    ++fLongCalls;
    Ask(work, [this, done](const Result& result) {
      --fLongCalls;
      done.Complete(result);
    });
    return WhileAlive(this, Await(done));
  }
  template <class Work>
  void Run(const Work&&) = delete;

  /// Whether a `Run` is under way.
  bool HasLongCall() const { return fLongCalls > 0; }
  bool IsIdle() const;

  /// Ends when everything that was queued before has run and been answered.
  Task<> Drained();
  /// Blocks until nothing is queued.
  void Flush() const;

 private:
  struct Entry {
    Job job;
    std::optional<int> subject;
  };

  template <class T>
  static Task<T> Await(Completion<T> completion) {
    co_return co_await completion;
  }

  void Work(const std::stop_token& stop);

  IImageEditService& fService;
  int fLongCalls = 0;

  mutable std::mutex fMutex;
  mutable std::condition_variable_any fChanged;
  std::deque<Entry> fWaiting;
  bool fWorking = false;
  std::jthread fThread;
};

}  // namespace Kiravo
