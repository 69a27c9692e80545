#pragma once

// Failures that nothing handles: an exception that leaves a handler of the interface, or a task that fails while
// nobody awaits it. Each is logged with what was running and reported.

#include <QString>

#include <exception>
#include <functional>
#include <utility>

#include "platform/async.h"

namespace Kiravo {

/// Logs and reports `failure`, which escaped `what`.
void ReportUnhandledFailure(const QString& what, std::exception_ptr failure);

namespace detail {

template <class T>
QCoro::Task<> WatchFailure(Task<T> task, QString what) {
  try {
    co_await task;
  } catch (const OwnerDestroyed&) {
    // The page or control went away meanwhile; that ends its work on purpose.
  } catch (...) {
    ReportUnhandledFailure(what, std::current_exception());
  }
}

}  // namespace detail

/// Lets a task run on with nobody awaiting it; should it fail, its failure is reported as one of `what`.
template <class T>
void Detach(Task<T> task, const QString& what) {
  [[maybe_unused]] const QCoro::Task<> watcher = detail::WatchFailure(std::move(task), what);
}

/// A slot for a connection made in code: calls `handler` of `receiver` and lets its task run on as one of `what`.
/// Qt throws away what a slot returns, so a coroutine is connected through this.
template <class Receiver, class T, class... Parameters>
auto Detaching(Receiver* receiver, Task<T> (Receiver::*handler)(Parameters...), const QString& what) {
  return [receiver, handler, what](Parameters... arguments) {
    Detach(std::invoke(handler, receiver, std::forward<Parameters>(arguments)...), what);
  };
}

}  // namespace Kiravo
