/*
 * Turns results into exceptions and, within a catch block, back again by rethrowing the exception
 * in flight to sort it by type.
 */
#include "color/core/result.h"

#include "foundation/core/errors.h"

void ThrowHuxError(HuxResult result) { throw HuxException(result); }

HuxResult CurrentHuxResult() noexcept {
  try {
    throw;
  } catch (const HuxException& exception) {
    return exception.Result();
  } catch (...) {
    return CurrentErrorCode() == kErrorMemoryFull ? HuxResult::kMemoryFull : HuxResult::kGeneral;
  }
}

void RethrowResourceFailure() {
  if (IsResourceFailure(CurrentHuxResult())) throw;
}
