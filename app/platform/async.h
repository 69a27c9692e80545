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

/// Starts at once and runs to its end whether or not anybody awaits it; a failure that nobody awaits is dropped.
template <class T = void>
using Task = QCoro::Task<T>;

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

/// Unwinds a coroutine whose object has gone.
struct OwnerDestroyed {};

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
