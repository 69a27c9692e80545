#pragma once

// Awaited work. Every coroutine of the application runs and resumes on the interface thread.
//
// GCC 12 destroys an aggregate or a lambda twice when it is a temporary of a co_await expression. Operations that
// take one therefore refuse temporaries: give it a name on the line before.

#include <qcoro/qcorotask.h>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace Kiravo {

/// Unwinds a coroutine whose object has gone.
struct OwnerDestroyed {};

namespace detail {

/// Logs and reports what a task that nobody awaited failed with (defined beside `ReportUnhandledFailure`).
void ReportDroppedTaskFailure(std::exception_ptr failure);

template <class T>
QCoro::Task<> WatchDroppedTask(QCoro::Task<T> task) {
  try {
    co_await task;
  } catch (const OwnerDestroyed&) {
    // The page or control went away meanwhile; that ends its work on purpose.
  } catch (...) {
    ReportDroppedTaskFailure(std::current_exception());
  }
}

}  // namespace detail

/// Starts at once and runs to its end whether or not anybody awaits it. A task is awaited, or handed to `Detach`
/// (`platform/failures.h`) with a description of its work, which reports its failure; the compiler refuses a call
/// whose task is thrown away. Should one be lost all the same, as when a signal's connection calls a coroutine, its
/// failure is still reported, though without a name.
template <class T = void>
class [[nodiscard("await the task, or hand it to Detach with what it does")]] Task {
 public:
  using promise_type = typename QCoro::Task<T>::promise_type;
  using value_type = T;

  Task() = default;
  // The coroutine's promise makes the library's task, which becomes this one.
  Task(QCoro::Task<T>&& started) noexcept : fStarted(std::move(started)), fUnclaimed(true) {}  // NOLINT
  Task(Task&& other) noexcept
      : fStarted(std::move(other.fStarted)), fUnclaimed(std::exchange(other.fUnclaimed, false)) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      WatchIfUnclaimed();
      fStarted = std::move(other.fStarted);
      fUnclaimed = std::exchange(other.fUnclaimed, false);
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { WatchIfUnclaimed(); }

  bool isReady() const { return fStarted.isReady(); }

  auto operator co_await() const noexcept {
    fUnclaimed = false;
    return fStarted.operator co_await();
  }

 private:
  void WatchIfUnclaimed() noexcept {
    if (!std::exchange(fUnclaimed, false)) return;
    [[maybe_unused]] const QCoro::Task<> watcher = detail::WatchDroppedTask(std::move(fStarted));
  }

  QCoro::Task<T> fStarted;
  mutable bool fUnclaimed = false;
};

/// Queues `work` on the interface thread. May be called from any thread.
void PostToUiThread(std::function<void()> work);

void StartOnThreadPool(std::function<void()> work);

/// An awaitable result that a callback delivers. Copies share the result.
template <class T>
class Completion {
 public:
  /// May be called from any thread; only the first call counts.
  void Complete(T value) const {
    PostToUiThread([state = fState, value = std::move(value)] {
      if (state->value) return;
      state->value.emplace(value);
      if (state->waiter) state->waiter.resume();
    });
  }

  bool await_ready() const noexcept { return fState->value.has_value(); }
  void await_suspend(std::coroutine_handle<> waiter) noexcept { fState->waiter = waiter; }
  T await_resume() { return std::move(*fState->value); }

 private:
  struct State {
    std::optional<T> value;
    std::coroutine_handle<> waiter;
  };
  std::shared_ptr<State> fState = std::make_shared<State>();
};

/// Runs a copy of `work` on the thread pool and yields its result, or rethrows what it threw.
template <class Work, class Result = std::invoke_result_t<Work&>>
Task<Result> RunInBackground(const Work& work) {
  Work job = work;
  std::optional<std::conditional_t<std::is_void_v<Result>, std::monostate, Result>> result;
  std::exception_ptr failure;
  Completion<bool> done;
  StartOnThreadPool([&job, &result, &failure, done] {
    try {
      if constexpr (std::is_void_v<Result>) {
        job();
        result.emplace();
      } else {
        result.emplace(job());
      }
    } catch (...) {
      failure = std::current_exception();
    }
    done.Complete(true);
  });
  co_await done;
  if (failure) std::rethrow_exception(failure);
  if constexpr (!std::is_void_v<Result>) co_return std::move(*result);
}
template <class Work>
void RunInBackground(const Work&&) = delete;

/// Awaits `task`; if `owner` was destroyed meanwhile, the awaiting coroutine ends there and never touches it again.
template <class T>
Task<T> WhileAlive(QPointer<const QObject> owner, Task<T> task) {
  if constexpr (std::is_void_v<T>) {
    co_await task;
    if (!owner) throw OwnerDestroyed();
  } else {
    T result = co_await task;
    if (!owner) throw OwnerDestroyed();
    co_return result;
  }
}

}  // namespace Kiravo
