/*
 * Turns exceptions that nothing handled into a line of text for the crash reporter.
 */
#include "platform/failures.h"

#include "platform/service_locator.h"
#include "platform/telemetry.h"

namespace Kiravo {

void ReportUnhandledFailure(const QString& what, std::exception_ptr failure) {
  QString reason = "an unknown error";
  try {
    // An exception pointer can only be examined by rethrowing it; `failure` must not be null.
    // Types outside std::exception keep the default reason.
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    reason = QString::fromUtf8(error.what());
  } catch (...) {
  }
  Service<CrashReporter>().ReportUnhandledError("Unhandled error in " + what + ": " + reason);
}

namespace detail {

void ReportDroppedTaskFailure(std::exception_ptr failure) {
  ReportUnhandledFailure("a task that nobody awaited", std::move(failure));
}

}  // namespace detail

}  // namespace Kiravo
